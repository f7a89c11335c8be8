// Tests of the POSIX source and report files on a scratch directory: open statuses, the
// same-file check, and the report written through a temporary file renamed into place.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace zekra {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "zekra-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }
  void put(const std::string& rel, const std::string& bytes) {
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  std::string get(const std::string& rel) const {
    std::ifstream in(dir_ / rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The names in the scratch directory, temporary files included.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

std::string status_of(SourceFile& f, const std::string& p) {
  char status[2] = {'?', '?'};
  f.open(p, status);
  return {status, 2};
}

TEST_F(FilesTest, SourceOpenStatuses) {
  put("A.PLI", " A: PROC;\n");
  fs::create_directory(dir_ / "DIR.PLI");
  ASSERT_EQ(mkfifo(path("FIFO.PLI").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "NOWHERE", dir_ / "DANGLING.PLI");
  fs::create_symlink(dir_ / "A.PLI", dir_ / "LINK.PLI");

  struct Case {
    std::string rel;
    std::string status;
  };
  const Case cases[] = {
      {"A.PLI", "00"},    {"LINK.PLI", "00"},     {"MISSING.PLI", "35"}, {"DIR.PLI", "30"},
      {"FIFO.PLI", "30"}, {"DANGLING.PLI", "35"}, {"NODIR/A.PLI", "35"},
  };
  for (const Case& c : cases) {
    SourceFile f;
    EXPECT_EQ(status_of(f, path(c.rel)), c.status) << c.rel;
    EXPECT_EQ(f.is_open(), c.status == "00") << c.rel;
    f.close();
    EXPECT_FALSE(f.is_open());
  }
}

TEST_F(FilesTest, SourceWithoutPermission) {
  put("SECRET.PLI", "X\n");
  fs::permissions(dir_ / "SECRET.PLI", fs::perms::none);
  if (geteuid() != 0) {
    SourceFile f;
    EXPECT_EQ(status_of(f, path("SECRET.PLI")), "37");
    return;
  }
  // Permissions do not stop the superuser: the open is tried by an unprivileged child.
  const std::string p = path("SECRET.PLI");
  fs::permissions(dir_, fs::perms::all, fs::perm_options::add);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    SourceFile f;
    _exit(status_of(f, p) == "37" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no unprivileged user to try the open as";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FilesTest, SourceReadsEveryByteThroughABackslashPath) {
  const std::string bytes(
      "A\r\n\x1A\0\xFF"
      "B",
      7);
  fs::create_directory(dir_ / "SRC");
  put("SRC/P.PLI", bytes);
  SourceFile f;
  ASSERT_EQ(status_of(f, dir_.string() + "\\SRC\\P.PLI"), "00");
  std::string got;
  char buf[3];
  for (long n; (n = f.read(buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(f.read(buf, sizeof buf), 0);
}

TEST_F(FilesTest, SameFileCheck) {
  put("A.PLI", "X\n");
  put("B.PLI", "X\n");
  fs::create_symlink(dir_ / "A.PLI", dir_ / "LINK");
  fs::create_hard_link(dir_ / "A.PLI", dir_ / "HARD");
  SourceFile f;
  ASSERT_EQ(status_of(f, path("A.PLI")), "00");
  EXPECT_TRUE(f.is_same_file(path("A.PLI")));
  EXPECT_TRUE(f.is_same_file(dir_.string() + "\\A.PLI"));
  EXPECT_TRUE(f.is_same_file(path("LINK")));
  EXPECT_TRUE(f.is_same_file(path("HARD")));
  EXPECT_TRUE(f.is_same_file(path("./A.PLI")));
  EXPECT_FALSE(f.is_same_file(path("B.PLI")));
  EXPECT_FALSE(f.is_same_file(path("A.ZKT")));
}

TEST_F(FilesTest, ReportAppearsOnlyWhenClosed) {
  put("A.ZKT", "EARLIER\r\n");
  ReportFile r;
  ASSERT_TRUE(r.create(path("A.ZKT")));
  EXPECT_TRUE(r.is_open());
  EXPECT_TRUE(r.write("NEW\r\n", 5));
  EXPECT_EQ(get("A.ZKT"), "EARLIER\r\n");  // untouched while the new one is written
  EXPECT_EQ(names().size(), 2u);           // the report and one temporary file
  ASSERT_TRUE(r.close());
  EXPECT_FALSE(r.is_open());
  EXPECT_EQ(get("A.ZKT"), "NEW\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT"}));
}

TEST_F(FilesTest, ReportGetsThePermissionsOfAPlainCreate) {
  const mode_t mask = umask(027);
  ReportFile r;
  ASSERT_TRUE(r.create(path("P.ZKT")));
  ASSERT_TRUE(r.close());
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(path("P.ZKT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(get("P.ZKT"), "");  // an empty report is a zero-byte file
}

TEST_F(FilesTest, LargeReportAndBackslashPath) {
  fs::create_directory(dir_ / "SRC");
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "LINE " + std::to_string(i) + "\r\n";
  ReportFile r;
  ASSERT_TRUE(r.create(dir_.string() + "\\SRC\\BIG.ZKT"));
  // In pieces of every size, some larger than the write buffer.
  for (std::size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 % 100003 + 1)
    ASSERT_TRUE(r.write(bytes.data() + at, std::min(step, bytes.size() - at)));
  ASSERT_TRUE(r.close());
  EXPECT_EQ(get("SRC/BIG.ZKT"), bytes);
  EXPECT_EQ(names(), (std::vector<std::string>{"SRC"}));
}

TEST_F(FilesTest, AbandonedReportLeavesTheEarlierOne) {
  put("A.ZKT", "EARLIER\r\n");
  ReportFile r;
  ASSERT_TRUE(r.create(path("A.ZKT")));
  EXPECT_TRUE(r.write("HALF", 4));
  r.abandon();
  EXPECT_FALSE(r.is_open());
  EXPECT_EQ(get("A.ZKT"), "EARLIER\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT"}));
}

TEST_F(FilesTest, ReportThatCannotBeCreated) {
  ReportFile r;
  EXPECT_FALSE(r.create(path("NODIR/A.ZKT")));
  EXPECT_FALSE(r.is_open());
  EXPECT_STRNE(r.reason(), "");
  r.abandon();  // nothing to remove, nothing happens
  EXPECT_TRUE(names().empty());
}

TEST_F(FilesTest, ReportThatCannotBeRenamed) {
  fs::create_directory(dir_ / "A.ZKT");  // a directory where the report should go
  fs::create_directory(dir_ / "A.ZKT" / "INSIDE");
  ReportFile r;
  ASSERT_TRUE(r.create(path("A.ZKT")));
  EXPECT_TRUE(r.write("X\r\n", 3));
  EXPECT_FALSE(r.close());
  EXPECT_STRNE(r.reason(), "");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT"}));  // no temporary file left
  EXPECT_TRUE(fs::is_directory(dir_ / "A.ZKT" / "INSIDE"));
}

TEST_F(FilesTest, WriteFailureRemovesTheTemporaryFile) {
  put("A.ZKT", "EARLIER\r\n");
  // A file-size limit makes the write fail; the signal it raises is ignored here.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  ReportFile r;
  bool created = r.create(path("A.ZKT"));
  bool written = true;
  for (int i = 0; created && i < 3000; ++i) written &= r.write("0123456789ABCDEF\r\n", 18);
  const bool closed = created && r.close();

  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  ASSERT_TRUE(created);
  EXPECT_FALSE(written && closed);
  EXPECT_STRNE(r.reason(), "");
  EXPECT_FALSE(r.is_open());
  if (r.is_open()) r.abandon();
  EXPECT_EQ(get("A.ZKT"), "EARLIER\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT"}));
}

}  // namespace
}  // namespace zekra
