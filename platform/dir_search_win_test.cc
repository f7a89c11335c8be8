// Tests of the Windows directory search on a scratch directory: ordinary files only, "\" and
// "/" as separators, drive-relative patterns, and the list fixed at find-first.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "platform/win_scratch_dir_test.h"

namespace zekra {
namespace {

namespace fs = std::filesystem;

class WinDirSearchTest : public testing::WinScratchDirTest {
 protected:
  WinDirSearchTest() : WinScratchDirTest("zekra-search-") {}

  void touch(const std::string& rel, DWORD attributes = 0) {
    std::ofstream(dir_ / rel) << "X\r\n";
    if (attributes) {
      ASSERT_TRUE(SetFileAttributesA((dir_ / rel).string().c_str(), attributes));
    }
  }

  // Every name delivered for pattern, sorted: the system's order is its own.
  static std::vector<std::string> all(const std::string& pattern) {
    std::vector<std::string> names;
    DirSearch s;
    std::string_view name;
    SearchStatus st = find_first(s, pattern, name);
    while (st == SearchStatus::kFound) {
      names.emplace_back(name);
      st = find_next(s, name);
    }
    EXPECT_EQ(st, names.empty() ? SearchStatus::kFailed : SearchStatus::kNoMore) << pattern;
    std::sort(names.begin(), names.end());
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(WinDirSearchTest, OrdinaryFilesOnly) {
  touch("A.PLI");
  touch("B.PLI", FILE_ATTRIBUTE_READONLY);
  touch("C.PLI", FILE_ATTRIBUTE_ARCHIVE);
  touch("HIDDEN.PLI", FILE_ATTRIBUTE_HIDDEN);
  touch("SYSTEM.PLI", FILE_ATTRIBUTE_SYSTEM);
  fs::create_directory(dir_ / "DIR.PLI");
  EXPECT_EQ(all(dir_.string() + "\\*.PLI"), (Names{"A.PLI", "B.PLI", "C.PLI"}));
  EXPECT_EQ(all(dir_.string() + "\\HIDDEN.PLI"), Names{});
  EXPECT_EQ(all(dir_.string() + "\\DIR.PLI"), Names{});
  EXPECT_EQ(all(dir_.string() + "\\NONE*.PLI"), Names{});
  EXPECT_EQ(all(dir_.string() + "\\NODIR\\*.PLI"), Names{});
  EXPECT_EQ(all(""), Names{});
}

TEST_F(WinDirSearchTest, BothSeparatorsAndDriveRelativePatterns) {
  touch("SUB\\P1.PLI");
  touch("SUB\\P2.PLI");
  touch("TOP.PLI");
  std::string fwd = dir_.string();
  std::replace(fwd.begin(), fwd.end(), '\\', '/');
  const Names sub{"P1.PLI", "P2.PLI"};
  EXPECT_EQ(all(dir_.string() + "\\SUB\\P?.PLI"), sub);
  EXPECT_EQ(all(fwd + "/SUB/P*.PLI"), sub);
  EXPECT_EQ(all(fwd + "/SUB\\P*"), sub);

  // "X:" alone means the current directory of drive X.
  fs::current_path(dir_);
  const std::string drive = dir_.string().substr(0, 2);
  ASSERT_EQ(drive[1], ':');
  EXPECT_EQ(all(drive + "*.PLI"), Names{"TOP.PLI"});
  EXPECT_EQ(all(drive + "SUB\\*.PLI"), sub);
  EXPECT_EQ(all("SUB/*.PLI"), sub);
}

// In the Japanese code page the names come as Shift-JIS bytes, unchanged, a second byte 0x5C
// included, in the pattern as in the names found.
TEST_F(WinDirSearchTest, ShiftJisNamesPassUnchanged) {
  if (GetACP() != 932) GTEST_SKIP() << "the system code page is " << GetACP() << ", not 932";
  const std::string test_name = "\x83\x65\x83\x58\x83\x67.PLI";  // テスト.PLI
  const std::string so_name = "\x83\x5C.PLI";                    // ソ.PLI
  for (const auto& n : {test_name, so_name}) {
    const HANDLE h = CreateFileA((dir_.string() + "\\" + n).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(h);
  }
  EXPECT_EQ(all(dir_.string() + "\\*.PLI"), (Names{so_name, test_name}));
  EXPECT_EQ(all(dir_.string() + "\\\x83\x5C*"), Names{so_name});
}

// A name beyond 8.3 characters has a short name of its own (PROG1~1.PLI for PROG1.PLI~),
// which the system matches too; only the name itself counts.
TEST_F(WinDirSearchTest, NamesMatchByThemselves) {
  for (const char* n : {"PROG1.PLI", "PROG1.PLI~", "ABCDEFGHIJKL.PLIX", "LONGNAMEDFILE.PLI",
                        "B.PLI.BAK", "NOEXTENSIONNAME"})
    touch(n);
  const std::string d = dir_.string() + "\\";
  EXPECT_EQ(all(d + "*.PLI"), (Names{"LONGNAMEDFILE.PLI", "PROG1.PLI"}));
  EXPECT_EQ(all(d + "*.pli"), (Names{"LONGNAMEDFILE.PLI", "PROG1.PLI"}));
  EXPECT_EQ(all(d + "PROG?.PLI"), Names{"PROG1.PLI"});
  EXPECT_EQ(all(d + "*.PLIX"), Names{"ABCDEFGHIJKL.PLIX"});
  // The system's own rules hold for the long name: "?" is any one character, and a trailing
  // "." or ".*" may match nothing; a match through the short name alone (LONGNA~1.PLI)
  // does not count.
  EXPECT_EQ(all(d + "LONGNAMEDFILE.PL?"), Names{"LONGNAMEDFILE.PLI"});
  EXPECT_EQ(all(d + "LONGNAMEDFILE.PLI.*"), Names{"LONGNAMEDFILE.PLI"});
  EXPECT_EQ(all(d + "LONGNAMEDFILE.PLI."), Names{"LONGNAMEDFILE.PLI"});
  EXPECT_EQ(all(d + "*~*"), Names{"PROG1.PLI~"});
  EXPECT_EQ(all(d + "*.*"), (Names{"ABCDEFGHIJKL.PLIX", "B.PLI.BAK", "LONGNAMEDFILE.PLI",
                                   "NOEXTENSIONNAME", "PROG1.PLI", "PROG1.PLI~"}));
}

// Letters of the code page beyond ASCII match without regard to case, as the system's search
// matches them.
TEST_F(WinDirSearchTest, NamesMatchInAnyCaseOfTheCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "the system code page is " << GetACP() << ", not 932";
  const std::string upper_a = "\x82\x60";  // full-width A
  const std::string lower_a = "\x82\x81";  // full-width a
  const std::string name = upper_a + "bcdefghijkl.PLI";
  const HANDLE h = CreateFileA((dir_.string() + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(h);
  EXPECT_EQ(all(dir_.string() + "\\" + lower_a + "*.PLI"), Names{name});
}

TEST(WinDirectoryLength, DrivesSeparatorsAndDoubleByteNames) {
  const struct {
    const char* pattern;  // a search pattern
    std::size_t length;   // the length of its directory part
  } cases[] = {
      {"*.PLI", 0},
      {"C:*.PLI", 2},
      {"C:\\SRC\\*.PLI", 7},
      {"src/sub\\P?.PLI", 8},
      {"\x83\x5C*.PLI", 0},         // ソ*.PLI: the 0x5C is the character's second byte
      {"SRC\\\x83\x5C\\*.PLI", 7},  // SRC\ソ\*.PLI
  };
  if (GetACP() != 932) GTEST_SKIP() << "the system code page is " << GetACP() << ", not 932";
  for (const auto& c : cases) EXPECT_EQ(directory_length_of(c.pattern), c.length) << c.pattern;
}

TEST_F(WinDirSearchTest, ListIsFixedAtFindFirst) {
  touch("A.PLI");
  DirSearch s;
  std::string_view name;
  ASSERT_EQ(find_first(s, dir_.string() + "\\*.*", name), SearchStatus::kFound);
  EXPECT_EQ(name, "A.PLI");
  touch("A.ZKT");  // a report written during the run
  EXPECT_EQ(find_next(s, name), SearchStatus::kNoMore);
}

}  // namespace
}  // namespace zekra
