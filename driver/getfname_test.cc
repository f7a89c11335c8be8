// Tests of c_GETFNAME on a scratch directory: byte order, regular files only, the codes of
// find-first and find-next, the directory part of the pattern taken literally, and names
// without what the target's directory part holds.
#include "driver/getfname.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zekra {
namespace {

namespace fs = std::filesystem;

class GetFnameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "zekra-getfname-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void touch(const std::string& rel) { std::ofstream(dir_ / rel) << "X\n"; }

  // Runs one call; returns the code and leaves the name area in name_.
  char call(const std::string& pattern, char mode) {
    // The routine takes any NUL-ended pattern, however long.
    const char m[1] = {mode};
    char code = '?';
    c_GETFNAME(pattern.c_str(), m, name_, &code);
    return code;
  }

  // Every name delivered for pattern: find-first, then find-next until code "1".
  std::vector<std::string> all(const std::string& pattern) {
    std::vector<std::string> names;
    char code = call(pattern, '0');
    while (code == '0') {
      names.emplace_back(name_);
      code = call("", '1');
    }
    EXPECT_EQ(code, names.empty() ? '9' : '1') << pattern;
    return names;
  }

  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }

  fs::path dir_;
  char name_[kSearchResultSize] = {};
};

TEST_F(GetFnameTest, RegularFilesInByteOrder) {
  // A byte of 0x80 or above comes after every ASCII byte.
  const std::string high = "\x82X.PLI";
  for (const char* f : {"B.PLI", "A.PLI", "a.pli", "AB.PLI", "Z.TXT", "_X.PLI", ".HIDDEN.PLI"})
    touch(f);
  touch(high);
  fs::create_directory(dir_ / "DIR.PLI");
  ASSERT_EQ(mkfifo(path("FIFO.PLI").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "NOWHERE", dir_ / "DANGLING.PLI");
  fs::create_symlink(dir_ / "A.PLI", dir_ / "LINK.PLI");
  fs::create_directory_symlink(dir_ / "DIR.PLI", dir_ / "DIRLINK.PLI");
  // Links count by what they reach: a FIFO or a device is no regular file.
  fs::create_symlink(dir_ / "FIFO.PLI", dir_ / "FIFOLINK.PLI");
  fs::create_symlink("/dev/null", dir_ / "DEVLINK.PLI");

  EXPECT_EQ(all(path("*.PLI")),
            (std::vector<std::string>{"A.PLI", "AB.PLI", "B.PLI", "LINK.PLI", "_X.PLI", high}));
  EXPECT_EQ(all(path("?.PLI")), (std::vector<std::string>{"A.PLI", "B.PLI"}));
  EXPECT_EQ(all(path("*.pli")), (std::vector<std::string>{"a.pli"}));
  EXPECT_EQ(all(path("[AB].PLI")), (std::vector<std::string>{"A.PLI", "B.PLI"}));
  EXPECT_EQ(all(path("B.PLI")), (std::vector<std::string>{"B.PLI"}));
  // Only the pattern's directory is searched, not the ones below it.
  EXPECT_EQ(all(path("*")), (std::vector<std::string>{"A.PLI", "AB.PLI", "B.PLI", "LINK.PLI",
                                                      "Z.TXT", "_X.PLI", "a.pli", high}));
}

TEST_F(GetFnameTest, NoMatchLeavesTheNameAsItWas) {
  touch("A.PLI");
  std::strcpy(name_, "KEEP");
  EXPECT_EQ(call(path("X*.PLI"), '0'), '9');
  EXPECT_STREQ(name_, "KEEP");
  EXPECT_EQ(call(path("NODIR/*.PLI"), '0'), '9');  // a search that cannot be made
  EXPECT_STREQ(name_, "KEEP");

  EXPECT_EQ(call(path("A.PLI"), '0'), '0');
  EXPECT_STREQ(name_, "A.PLI");
  EXPECT_EQ(call("", '1'), '1');
  EXPECT_STREQ(name_, "A.PLI");
  EXPECT_EQ(call("", '1'), '1');  // and it stays at the end
}

TEST_F(GetFnameTest, FindFirstReplacesTheEarlierSearch) {
  for (const char* f : {"A1.PLI", "A2.PLI", "B1.PLI", "B2.PLI"}) touch(f);
  EXPECT_EQ(call(path("A*.PLI"), '0'), '0');
  EXPECT_STREQ(name_, "A1.PLI");
  EXPECT_EQ(call(path("B*.PLI"), '0'), '0');
  EXPECT_STREQ(name_, "B1.PLI");
  // Find-next does not look at its pattern.
  EXPECT_EQ(call(path("A*.PLI"), '1'), '0');
  EXPECT_STREQ(name_, "B2.PLI");
  EXPECT_EQ(call(path("A*.PLI"), '1'), '1');
}

TEST_F(GetFnameTest, ListIsFixedAtFindFirst) {
  touch("A.PLI");
  touch("C.PLI");
  EXPECT_EQ(call(path("*.PLI"), '0'), '0');
  EXPECT_STREQ(name_, "A.PLI");
  touch("B.PLI");
  touch("D.PLI");
  EXPECT_EQ(call("", '1'), '0');
  EXPECT_STREQ(name_, "C.PLI");
  EXPECT_EQ(call("", '1'), '1');
}

TEST_F(GetFnameTest, SubdirectoryPatternDeliversNamesWithoutDirectory) {
  fs::create_directories(dir_ / "SRC" / "SUB");
  std::ofstream(dir_ / "SRC" / "PROG1.PLI") << "X\n";
  std::ofstream(dir_ / "SRC" / "SUB" / "PROG2.PLI") << "X\n";
  EXPECT_EQ(all(path("SRC/PROG*.PLI")), (std::vector<std::string>{"PROG1.PLI"}));
  EXPECT_EQ(all(path("SRC/SUB/PROG*.PLI")), (std::vector<std::string>{"PROG2.PLI"}));
  // A backslash separates like "/".
  EXPECT_EQ(all(dir_.string() + "\\SRC\\SUB\\PROG*.PLI"), (std::vector<std::string>{"PROG2.PLI"}));
}

// The target's directory part ends at its last ":" too, and the source path is that part and
// the name: a ":" in the last component leaves what stands before it out of the names.
TEST_F(GetFnameTest, ColonInTheLastComponent) {
  fs::create_directory(dir_ / "d");
  for (const char* f : {"q:A.PLI", "q:q:A.PLI", "q:", "d/z:B.PLI", "x:A.PLI"}) touch(f);
  const struct {
    const char* pattern;             // below the scratch directory
    std::vector<std::string> names;  // the names delivered
  } cases[] = {
      {"q:A.PLI", {"A.PLI"}},   {"q:*", {"A.PLI", "q:A.PLI"}},  // "q:" itself would leave no name
      {"d/z:*.PLI", {"B.PLI"}}, {"*:A.PLI", {}},                // no path can be formed
      {"?:*.PLI", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(all(path(c.pattern)), c.names) << c.pattern;
}

TEST_F(GetFnameTest, WildcardsInTheDirectoryPartAreLiteral) {
  fs::create_directory(dir_ / "D*R");
  fs::create_directory(dir_ / "DAR");
  fs::create_directory(dir_ / "[X]");
  fs::create_directory(dir_ / "X");
  std::ofstream(dir_ / "D*R" / "STAR.PLI") << "X\n";
  std::ofstream(dir_ / "DAR" / "DAR.PLI") << "X\n";
  std::ofstream(dir_ / "[X]" / "BRACKET.PLI") << "X\n";
  std::ofstream(dir_ / "X" / "PLAIN.PLI") << "X\n";
  EXPECT_EQ(all(path("D*R/*.PLI")), (std::vector<std::string>{"STAR.PLI"}));
  EXPECT_EQ(all(path("[X]/*.PLI")), (std::vector<std::string>{"BRACKET.PLI"}));
  EXPECT_EQ(all(path("D?R/*.PLI")), (std::vector<std::string>{}));
}

TEST_F(GetFnameTest, PatternWithoutDirectorySearchesTheCurrentOne) {
  touch("P1.PLI");
  touch("P2.PLI");
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  const std::vector<std::string> got = all("P*.PLI");
  fs::current_path(before);
  EXPECT_EQ(got, (std::vector<std::string>{"P1.PLI", "P2.PLI"}));
}

TEST_F(GetFnameTest, LongNameIsHandedOverWhole) {
  const std::string long_name = std::string(251, 'L') + ".PLI";  // the longest a name can be
  touch(long_name);
  EXPECT_EQ(call(path("L*"), '0'), '0');
  EXPECT_EQ(std::string(name_), long_name);
}

}  // namespace
}  // namespace zekra
