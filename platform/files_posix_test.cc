// Tests of the POSIX source, report and output files on a scratch directory: open statuses,
// the same-file check, the report written through a temporary file renamed into place, the
// unchanged report left where it is, and where an output goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/temp_name_test.h"
#include "platform/whole_file.h"

namespace zekra {
namespace {

// The same-file check as the file loop makes it, after its one look at the path.
bool same_file(const SourceFile& f, const std::string& p) {
  FileInfo there;
  file_info_of(p, there);
  return f.is_same_file(p, there);
}

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "zekra-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    mask_ = umask(022);  // new files and reports: 0644
  }
  void TearDown() override {
    umask(mask_);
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
  // The names in a directory of the scratch tree, temporary files included.
  std::vector<std::string> names(const std::string& rel = "") const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_ / rel)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  struct stat lstat_of(const std::string& rel) const {
    struct stat st = {};
    EXPECT_EQ(lstat(path(rel).c_str(), &st), 0) << rel;
    return st;
  }
  // Dates the file (not a link's target) back to kOldTime.
  void set_old_mtime(const std::string& rel) const {
    const struct timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << rel;
  }
  static constexpr time_t kOldTime = 1000000000;  // 2001

  // Runs check in a child process, as the unprivileged user 65534 when this runs as the
  // superuser: 0 when it held, 1 when not, 2 when there is no such user to run it as.
  static int in_unprivileged_child(const std::function<bool()>& check) {
    const bool as_root = geteuid() == 0;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      if (as_root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
      _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  fs::path dir_;
  mode_t mask_ = 0;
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
  const int result = in_unprivileged_child([&] {
    SourceFile f;
    return status_of(f, p) == "37";
  });
  if (result == 2) GTEST_SKIP() << "no unprivileged user to try the open as";
  EXPECT_EQ(result, 0);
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

// A source is read to the end it has when it is read: grown or shrunk since it was opened,
// read in blocks of any size, and never read again once a short read reached that end.
TEST_F(FilesTest, SourceReadsTheBytesItHasWhenRead) {
  auto bytes_of = [](std::size_t n, char seed) {
    std::string b;
    for (std::size_t i = 0; i < n; ++i) b += static_cast<char>(seed + i % 23);
    return b;
  };
  const struct {
    const char* name;   // what happens between the open and the reads
    std::size_t first;  // bytes when opened
    std::size_t then;   // bytes when read
  } cases[] = {
      {"unchanged", 100, 100}, {"grew a little", 100, 110}, {"grew past a block", 100, 100000},
      {"shrank", 100, 40},     {"emptied", 100, 0},         {"a whole block", 65536, 65536},
      {"empty", 0, 0},         {"was empty, grew", 0, 50},
  };
  for (const std::size_t cap : {std::size_t{65536}, std::size_t{7}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(cap));
      put("G.PLI", bytes_of(c.first, 'a'));
      SourceFile f;
      ASSERT_EQ(status_of(f, path("G.PLI")), "00");
      const std::string now = bytes_of(c.then, 'A');
      {
        // Rewritten in place, so that the open file sees the change.
        std::ofstream out(dir_ / "G.PLI", std::ios::binary | std::ios::in | std::ios::out);
        out.write(now.data(), static_cast<std::streamsize>(now.size()));
      }
      fs::resize_file(dir_ / "G.PLI", c.then);
      std::string got;
      std::vector<char> buf(cap);
      for (long n; (n = f.read(buf.data(), cap)) > 0;)
        got.append(buf.data(), static_cast<std::size_t>(n));
      EXPECT_EQ(got, now);
      EXPECT_EQ(f.read(buf.data(), cap), 0);
    }
  }
}

TEST_F(FilesTest, SameFileCheck) {
  put("A.PLI", "X\n");
  put("B.PLI", "X\n");
  fs::create_symlink(dir_ / "A.PLI", dir_ / "LINK");
  fs::create_hard_link(dir_ / "A.PLI", dir_ / "HARD");
  SourceFile f;
  ASSERT_EQ(status_of(f, path("A.PLI")), "00");
  EXPECT_TRUE(same_file(f, path("A.PLI")));
  EXPECT_TRUE(same_file(f, dir_.string() + "\\A.PLI"));
  EXPECT_TRUE(same_file(f, path("LINK")));
  EXPECT_TRUE(same_file(f, path("HARD")));
  EXPECT_TRUE(same_file(f, path("./A.PLI")));
  EXPECT_FALSE(same_file(f, path("B.PLI")));
  EXPECT_FALSE(same_file(f, path("A.ZKT")));
}

TEST_F(FilesTest, OneLookAtAPath) {
  put("A.PLI", "12345");
  fs::create_hard_link(dir_ / "A.PLI", dir_ / "HARD");
  fs::create_directory(dir_ / "DIR");
  fs::create_symlink(dir_ / "A.PLI", dir_ / "LINK");
  fs::create_symlink(dir_ / "NONE", dir_ / "DANGLING");
  ASSERT_EQ(mkfifo(path("FIFO").c_str(), 0644), 0);
  FileId a;
  ASSERT_TRUE(file_id_of(path("A.PLI"), a));
  const struct {
    const char* name;  // the path looked at
    FileKind kind;     // what it names itself
    bool has_id;       // a file is reached
    bool is_a;         // ... and it is A.PLI
    std::uint64_t links;
  } cases[] = {
      {"A.PLI", FileKind::kRegular, true, true, 2},
      {"LINK", FileKind::kLink, true, true, 1},
      {"DANGLING", FileKind::kLink, false, false, 1},
      {"DIR", FileKind::kDirectory, true, false, 2},
      {"FIFO", FileKind::kOther, true, false, 1},
      {"NONE", FileKind::kNone, false, false, 0},
      {"NONE/A.ZKT", FileKind::kNone, false, false, 0},
  };
  for (const auto& c : cases) {
    FileInfo info;
    file_info_of(path(c.name), info);
    EXPECT_EQ(info.kind, c.kind) << c.name;
    EXPECT_EQ(info.has_id, c.has_id) << c.name;
    EXPECT_EQ(info.has_id && info.id == a, c.is_a) << c.name;
    EXPECT_EQ(info.links, c.links) << c.name;
  }
  // The mode, owner and size are the path's own, not a link target's; "\\" is taken as "/".
  FileInfo info;
  file_info_of(dir_.string() + "\\A.PLI", info);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.mode, 0644u);
  EXPECT_EQ(info.owner, static_cast<std::uint64_t>(geteuid()));
  file_info_of(path("LINK"), info);
  EXPECT_EQ(info.size, static_cast<std::uint64_t>(lstat_of("LINK").st_size));
}

TEST_F(FilesTest, ReportAppearsOnlyWhenClosed) {
  // A new report is begun on disk at once: a temporary file beside where it will be.
  ReportFile r;
  ASSERT_TRUE(r.create(path("N.ZKT")));
  EXPECT_TRUE(r.is_open());
  ASSERT_EQ(names().size(), 1u);
  EXPECT_EQ(names()[0].rfind(".zekra-", 0), 0u) << names()[0];
  ASSERT_TRUE(r.close());
  EXPECT_FALSE(r.is_open());
  EXPECT_EQ(names(), (std::vector<std::string>{"N.ZKT"}));

  // One that replaces an earlier report leaves it untouched until it is complete.
  put("A.ZKT", "EARLIER\r\n");
  ASSERT_TRUE(r.create(path("A.ZKT")));
  EXPECT_TRUE(r.write("NEW\r\n", 5));
  EXPECT_EQ(get("A.ZKT"), "EARLIER\r\n");
  ASSERT_TRUE(r.close());
  EXPECT_EQ(get("A.ZKT"), "NEW\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT", "N.ZKT"}));
}

TEST_F(FilesTest, ReportPassesOverTemporaryNamesLeftBehind) {
  // A run killed outright leaves its temporary file; a later process of the same number
  // (as in a container, where numbers start again) meets that name and takes the next.
  ReportFile r;
  ASSERT_TRUE(r.create(path("FIRST.ZKT")));
  ASSERT_EQ(names().size(), 1u);
  const std::string used = names()[0];  // .zekra-PID-SERIAL.tmp
  r.abandon();
  const std::string left1 = testing::later_temp_name(used, 1);
  const std::string left2 = testing::later_temp_name(used, 2);
  put(left1, "LEFT");
  put(left2, "LEFT");

  ASSERT_TRUE(r.create(path("A.ZKT")));
  EXPECT_TRUE(r.write("NEW\r\n", 5));
  ASSERT_TRUE(r.close()) << r.reason();
  EXPECT_EQ(get("A.ZKT"), "NEW\r\n");
  EXPECT_EQ(get(left1), "LEFT");
  std::vector<std::string> want{left1, left2, "A.ZKT"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names(), want);
}

// What a report path holds before a report is written over it.
struct Before {
  const char* name;           // the case
  std::function<void()> lay;  // lays out A.ZKT
  bool kept;                  // the file there is left as it is
};

// The new report's bytes in the cases below: more than the buffer holds when big.
std::string report_bytes(bool big) {
  std::string bytes = "A ====== Used number of LINK-TBL =0002/1000\r\nA\r\n";
  while (big && bytes.size() <= kReportBufferSize) bytes += std::string(140, 'x') + "\r\n";
  return bytes;
}

TEST_F(FilesTest, UnchangedReportIsLeftAsItIs) {
  for (const bool big : {false, true}) {
    const std::string bytes = report_bytes(big);
    std::string changed_last = bytes;
    changed_last[changed_last.size() - 3] ^= 1;
    const Before cases[] = {
        {"unchanged", [&] { put("A.ZKT", bytes); }, true},
        {"other bytes, same size", [&] { put("A.ZKT", changed_last); }, false},
        {"a prefix of the new report", [&] { put("A.ZKT", bytes.substr(0, bytes.size() - 1)); },
         false},
        {"the new report is a prefix of it", [&] { put("A.ZKT", bytes + "X"); }, false},
        {"other permissions",
         [&] {
           put("A.ZKT", bytes);
           fs::permissions(dir_ / "A.ZKT", fs::perms::owner_read | fs::perms::owner_write);
         },
         false},
    };
    for (const Before& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (big ? ", big" : ""));
      fs::remove(dir_ / "A.ZKT");
      c.lay();
      const struct stat before = lstat_of("A.ZKT");
      set_old_mtime("A.ZKT");

      ReportFile r;
      ASSERT_TRUE(r.create(path("A.ZKT")));
      for (std::size_t at = 0; at < bytes.size(); at += 1000)
        ASSERT_TRUE(r.write(bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at)));
      // While the bytes may still be those of the report there, nothing is made on disk.
      if (c.kept && !big) {
        EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT"}));
      }
      ASSERT_TRUE(r.close());

      const struct stat after = lstat_of("A.ZKT");
      EXPECT_EQ(get("A.ZKT"), bytes);
      EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT"}));  // no temporary file left
      EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
      EXPECT_GT(after.st_mtime, kOldTime);  // new or touched: the time of this run
      EXPECT_EQ(after.st_mode & 0777, 0644u);
    }
  }
}

// The file loop looks at the report path before it analyses the source; what changes at
// the path in between is found when the report is closed, and the report is replaced.
TEST_F(FilesTest, ChangeAfterTheLookReplacesTheReport) {
  const std::string bytes = report_bytes(false);
  const Before cases[] = {
      {"nothing", [] {}, true},
      {"other permissions",
       [&] { fs::permissions(dir_ / "A.ZKT", fs::perms::owner_read | fs::perms::owner_write); },
       false},
      {"a second name", [&] { fs::create_hard_link(dir_ / "A.ZKT", dir_ / "HARD"); }, false},
      {"another file",  // the one looked at is kept alive, so that its number is not reused
       [&] {
         fs::rename(dir_ / "A.ZKT", dir_ / "OLD");
         put("A.ZKT", bytes);
       },
       false},
  };
  for (const Before& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"A.ZKT", "HARD", "OLD"}) fs::remove(dir_ / name);
    put("A.ZKT", bytes);
    FileInfo there;
    file_info_of(path("A.ZKT"), there);
    c.lay();
    const ino_t before = lstat_of("A.ZKT").st_ino;

    ReportFile r;
    ASSERT_TRUE(r.create(path("A.ZKT"), there));
    ASSERT_TRUE(r.write(bytes.data(), bytes.size()));
    ASSERT_TRUE(r.close());
    EXPECT_EQ(get("A.ZKT"), bytes);
    EXPECT_EQ(lstat_of("A.ZKT").st_ino == before, c.kept);
    EXPECT_EQ(lstat_of("A.ZKT").st_mode & 0777, 0644u);
    // The file put in place is known without a further look at the path.
    FileId placed, now;
    ASSERT_TRUE(r.placed(placed));
    ASSERT_TRUE(file_id_of(path("A.ZKT"), now));
    EXPECT_EQ(placed, now);
  }
}

// The report being replaced is held open across the rename and closed later, away from
// the run: those descriptors must not pile up over many replaced reports.
TEST_F(FilesTest, ReplacedReportsLeaveNoDescriptorsBehind) {
  auto open_descriptors = [] {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd)
      if (fcntl(fd, F_GETFD) != -1) ++n;
    return n;
  };
  const int before = open_descriptors();
  const std::string bytes = report_bytes(false);
  std::string other = bytes;
  other[other.size() / 2] ^= 1;
  for (int round = 0; round < 300; ++round) {
    const std::string& now = round % 2 == 0 ? other : bytes;
    ReportFile r;
    ASSERT_TRUE(r.create(path("A.ZKT")));
    ASSERT_TRUE(r.write(now.data(), now.size()));
    ASSERT_TRUE(r.close());
    ASSERT_EQ(get("A.ZKT"), now) << round;
    ASSERT_LE(open_descriptors(), before + 80) << round;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT"}));
}

TEST_F(FilesTest, EmptyReportOverAnEmptyFileIsLeftAsItIs) {
  put("E.ZKT", "");
  const ino_t ino = lstat_of("E.ZKT").st_ino;
  set_old_mtime("E.ZKT");
  ReportFile r;
  ASSERT_TRUE(r.create(path("E.ZKT")));
  ASSERT_TRUE(r.close());
  EXPECT_EQ(lstat_of("E.ZKT").st_ino, ino);
  EXPECT_GT(lstat_of("E.ZKT").st_mtime, kOldTime);
}

// Files that are not the report's own are replaced as before, never read or followed.
TEST_F(FilesTest, ReportOverALinkOrAFifoIsReplaced) {
  const std::string bytes = report_bytes(false);
  put("TARGET", bytes);
  set_old_mtime("TARGET");
  fs::create_symlink(dir_ / "TARGET", dir_ / "SYM.ZKT");
  fs::create_hard_link(dir_ / "TARGET", dir_ / "HARD.ZKT");
  ASSERT_EQ(mkfifo(path("FIFO.ZKT").c_str(), 0644), 0);
  // Bytes waiting in the FIFO stay there: the report never reads it.
  const int fifo = ::open(path("FIFO.ZKT").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(::write(fifo, "WAITING", 7), 7);
  const ino_t target = lstat_of("TARGET").st_ino;

  for (const char* name : {"SYM.ZKT", "HARD.ZKT", "FIFO.ZKT"}) {
    SCOPED_TRACE(name);
    ReportFile r;
    ASSERT_TRUE(r.create(path(name)));
    ASSERT_TRUE(r.write(bytes.data(), bytes.size()));
    ASSERT_TRUE(r.close());
    const struct stat st = lstat_of(name);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(st.st_ino, target);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(get(name), bytes);
  }
  // The file the links led to is as it was.
  EXPECT_EQ(lstat_of("TARGET").st_mtime, kOldTime);
  EXPECT_EQ(get("TARGET"), bytes);
  char waiting[16];
  EXPECT_EQ(::read(fifo, waiting, sizeof waiting), 7);
  ::close(fifo);
  EXPECT_EQ(names(), (std::vector<std::string>{"FIFO.ZKT", "HARD.ZKT", "SYM.ZKT", "TARGET"}));
}

TEST_F(FilesTest, UnreadableUnchangedReportIsReplaced) {
  // Only an unprivileged user is kept from reading: the report is written by one, in a
  // directory of its own, with a umask that gives a new report the same write-only mode.
  const std::string bytes = report_bytes(false);
  fs::create_directory(dir_ / "U");
  put("U/A.ZKT", bytes);
  fs::permissions(dir_ / "U" / "A.ZKT", fs::perms::owner_write);
  const ino_t ino = lstat_of("U/A.ZKT").st_ino;
  const bool as_root = geteuid() == 0;
  if (as_root) {
    fs::permissions(dir_, fs::perms::all, fs::perm_options::add);
    ASSERT_EQ(chown(path("U").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(path("U/A.ZKT").c_str(), 65534, 65534), 0);
  }
  const std::string p = path("U/A.ZKT");
  const int result = in_unprivileged_child([&] {
    umask(0466);
    auto r = std::make_unique<ReportFile>();
    return r->create(p) && r->write(bytes.data(), bytes.size()) && r->close();
  });
  if (result == 2) GTEST_SKIP() << "no unprivileged user to write the report as";
  EXPECT_EQ(result, 0);
  EXPECT_NE(lstat_of("U/A.ZKT").st_ino, ino);
  fs::permissions(dir_ / "U" / "A.ZKT", fs::perms::owner_read, fs::perm_options::add);
  EXPECT_EQ(get("U/A.ZKT"), bytes);
  EXPECT_EQ(names("U"), (std::vector<std::string>{"A.ZKT"}));
}

// Whether a directory takes new files is asked once for a run of reports in it, and again
// for each other directory: an unchanged report where no new one could be made fails there
// as a new one would, also right after one kept in a directory that takes files.
TEST_F(FilesTest, EachDirectoryIsAskedWhetherItTakesFiles) {
  const std::string bytes = report_bytes(false);
  fs::create_directory(dir_ / "W");
  fs::create_directory(dir_ / "R");
  put("W/A.ZKT", bytes);
  put("R/A.ZKT", bytes);
  const bool as_root = geteuid() == 0;
  if (as_root) {
    fs::permissions(dir_, fs::perms::all, fs::perm_options::add);
    for (const char* rel : {"W", "W/A.ZKT", "R", "R/A.ZKT"})
      ASSERT_EQ(chown(path(rel).c_str(), 65534, 65534), 0) << rel;
  }
  fs::permissions(dir_ / "R",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string w = path("W/A.ZKT");
  const std::string r = path("R/A.ZKT");
  const int result = in_unprivileged_child([&] {
    umask(022);
    auto f = std::make_unique<ReportFile>();
    auto write = [&](const std::string& p) {
      return f->create(p) && f->write(bytes.data(), bytes.size()) && f->close();
    };
    const bool kept = write(w);
    const bool refused = !write(r);
    const bool kept_again = write(w);
    return kept && refused && kept_again;
  });
  if (result == 2) GTEST_SKIP() << "no unprivileged user to write the reports as";
  EXPECT_EQ(result, 0);
  fs::permissions(dir_ / "R", fs::perms::owner_write, fs::perm_options::add);
}

// A run ended by a signal leaves no temporary file and the earlier report as it was,
// whether the new one differs or not, and dies of that signal.
TEST_F(FilesTest, SignalRemovesTheTemporaryFile) {
  const std::string bytes = report_bytes(true);
  for (const int sig : {SIGTERM, SIGINT, SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1}) {
    for (const bool same : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (same ? ", unchanged" : ", changed"));
      const std::string old = same ? bytes : "OLD\r\n";
      put("A.ZKT", old);
      const std::string p = path("A.ZKT");
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const struct rlimit no_core = {0, 0};  // SIGQUIT and SIGXCPU dump none here
        setrlimit(RLIMIT_CORE, &no_core);
        install_signal_handlers();
        auto r = std::make_unique<ReportFile>();
        if (!r->create(p) || !r->write(bytes.data(), bytes.size())) _exit(1);
        raise(sig);
        _exit(2);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(get("A.ZKT"), old);
      EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT"}));
    }
  }
}

// A signal whose handler was set before (by a library loaded with the program, such as a
// profiler's timer) keeps that handler: it does not end the run.
TEST_F(FilesTest, SignalWithAHandlerAlreadySetKeepsIt) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static volatile std::sig_atomic_t ticks = 0;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = [](int) { ticks = ticks + 1; };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPROF, &sa, nullptr);
    install_signal_handlers();
    raise(SIGPROF);
    _exit(ticks == 1 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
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
  const std::string half = "HALF OF A LONGER REPORT";  // longer: written to disk at once
  ReportFile r;
  ASSERT_TRUE(r.create(path("A.ZKT")));
  EXPECT_TRUE(r.write(half.data(), half.size()));
  EXPECT_EQ(names().size(), 2u);
  r.abandon();
  EXPECT_FALSE(r.is_open());
  EXPECT_EQ(get("A.ZKT"), "EARLIER\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.ZKT"}));

  // A report whose owner ends unfinished is abandoned the same way.
  {
    auto owner = std::make_unique<ReportFile>();
    ASSERT_TRUE(owner->create(path("A.ZKT")));
    EXPECT_TRUE(owner->write(half.data(), half.size()));
    EXPECT_EQ(names().size(), 2u);
  }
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

// Writes bytes as a whole output to path; the reason when that failed, "" when it held.
std::string write_output(const std::string& path, const std::string& bytes) {
  OutputFile out;
  if (!out.create(path)) return out.reason();
  if (!out.write(bytes.data(), bytes.size()) || !out.commit()) return out.reason();
  return "";
}

TEST_F(FilesTest, OutputFollowsLinksAndWritesDevicesAsTheyAre) {
  const std::string view = "VIEW\n";
  put("old.txt", "OLD\n");
  fs::create_symlink("old.txt", dir_ / "link.txt");
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("sub/new.txt", dir_ / "dangling.txt");  // made where it leads
  fs::create_symlink(dir_ / "link.txt", dir_ / "chain.txt");
  // As long a chain as the system follows: 40 links.
  fs::create_symlink("old.txt", dir_ / "c1");
  for (int i = 2; i <= 40; ++i)
    fs::create_symlink("c" + std::to_string(i - 1), dir_ / ("c" + std::to_string(i)));
  fs::create_symlink("/dev/null", dir_ / "null");
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  // A reader is there, so that the output need not wait for one.
  const int fifo = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0);

  const struct {
    const char* name;     // the output's path
    const char* written;  // the file that must then hold the view
  } cases[] = {{"link.txt", "old.txt"},         {"chain.txt", "old.txt"}, {"c40", "old.txt"},
               {"dangling.txt", "sub/new.txt"}, {"null", nullptr},        {"fifo", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const struct stat before = lstat_of(c.name);
    EXPECT_EQ(write_output(path(c.name), view), "");
    // The path itself is what it was: a link stays a link, a FIFO a FIFO.
    const struct stat after = lstat_of(c.name);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.written != nullptr) {
      EXPECT_EQ(get(c.written), view);
    }
    put("old.txt", "OLD\n");
  }
  char got[16];
  EXPECT_EQ(::read(fifo, got, sizeof got), static_cast<ssize_t>(view.size()));
  ::close(fifo);
  std::vector<std::string> all{"chain.txt", "dangling.txt", "fifo", "link.txt",
                               "null",      "old.txt",      "sub"};
  for (int i = 1; i <= 40; ++i) all.push_back("c" + std::to_string(i));
  std::sort(all.begin(), all.end());
  EXPECT_EQ(names(), all);
}

// One of the process's own descriptors (/dev/stdout is one) is written through, where its
// file stands and in its mode: the file is not replaced, and what it held stays.
TEST_F(FilesTest, OutputThroughAnOwnDescriptor) {
  put("log.txt", "LOG\n");
  const int fd = ::open(path("log.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  const ino_t ino = lstat_of("log.txt").st_ino;
  const std::string n = std::to_string(fd);
  fs::create_symlink("/proc/self/fd/" + n, dir_ / "self");
  for (const std::string& out : {"/dev/fd/" + n, "/proc/self/fd/" + n, path("self")}) {
    SCOPED_TRACE(out);
    EXPECT_EQ(write_output(out, "VIEW\n"), "");
  }
  ::close(fd);
  EXPECT_EQ(lstat_of("log.txt").st_ino, ino);
  EXPECT_EQ(get("log.txt"), "LOG\nVIEW\nVIEW\nVIEW\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"log.txt", "self"}));
  // A descriptor that is not open names nothing to write to.
  EXPECT_EQ(write_output("/dev/fd/" + n, "VIEW\n"), "Bad file descriptor");

  // Nor does one open only for reading, however it is spelt: the file stays as it is.
  put("in.txt", "IN\n");
  const int in = ::open(path("in.txt").c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  const std::string m = std::to_string(in);
  fs::create_symlink("/dev/fd", dir_ / "fds");
  for (const std::string& out :
       {"/dev/fd/" + m, "//dev/fd/" + m, "/dev/fd/./" + m, "/proc/thread-self/fd/" + m,
        "/proc/self/../self/fd/" + m, path("fds/" + m)}) {
    SCOPED_TRACE(out);
    EXPECT_EQ(write_output(out, "VIEW\n"), "Bad file descriptor");
  }
  ::close(in);
  EXPECT_EQ(get("in.txt"), "IN\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"fds", "in.txt", "log.txt", "self"}));
}

TEST_F(FilesTest, OutputThatCannotBeWrittenLeavesWhatIsThere) {
  fs::create_directory(dir_ / "dir");
  fs::create_symlink("loop2", dir_ / "loop1");
  fs::create_symlink("loop1", dir_ / "loop2");
  const struct {
    const char* name;    // the output's path
    const char* reason;  // the reason given
  } cases[] = {{"dir", "Is a directory"},
               {"dir/", "Is a directory"},
               {"loop1", "Too many levels of symbolic links"},
               {"missing/out.txt", "No such file or directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_output(path(c.name), "VIEW\n"), c.reason);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"dir", "loop1", "loop2"}));
  EXPECT_TRUE(names("dir").empty());
  // Through a link of the scratch directory: a fault replaces the link, not the device.
  fs::create_symlink("/dev/full", dir_ / "full");
  EXPECT_EQ(write_output(path("full"), "VIEW\n"), "No space left on device");
  EXPECT_EQ(fs::read_symlink(dir_ / "full"), "/dev/full");
}

TEST_F(FilesTest, OutputKeepsThePermissionsOfTheFileItReplaces) {
  const struct {
    const char* name;  // the output's path
    mode_t mode;       // the file's mode before, 0 for no file
    mode_t after;      // its mode after
  } cases[] = {{"private.txt", 0600, 0600},
               {"shared.txt", 0664, 0664},
               {"new.txt", 0, 0644},
               {"setuid.txt", 04755, 0755}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode != 0) {
      put(c.name, "OLD\n");
      ASSERT_EQ(chmod(path(c.name).c_str(), c.mode), 0);
    }
    EXPECT_EQ(write_output(path(c.name), "VIEW\n"), "");
    EXPECT_EQ(get(c.name), "VIEW\n");
    EXPECT_EQ(lstat_of(c.name).st_mode & 07777, c.after);
    // Written again unchanged, it stays the same file.
    const ino_t ino = lstat_of(c.name).st_ino;
    EXPECT_EQ(write_output(path(c.name), "VIEW\n"), "");
    EXPECT_EQ(lstat_of(c.name).st_ino, ino);
  }
  // A file its user may not write to is not replaced.
  fs::create_directory(dir_ / "U");
  put("U/read-only.txt", "OLD\n");
  ASSERT_EQ(chmod(path("U/read-only.txt").c_str(), 0444), 0);
  ASSERT_EQ(chmod(path("U").c_str(), 0777), 0);
  const std::string out = path("U/read-only.txt");
  const int held =
      in_unprivileged_child([&] { return write_output(out, "VIEW\n") == "Permission denied"; });
  if (held == 2) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(held, 0);
  EXPECT_EQ(get("U/read-only.txt"), "OLD\n");
  EXPECT_EQ(names("U"), (std::vector<std::string>{"read-only.txt"}));
}

// One buffer serves file after file, as a reading thread uses it: whatever the sizes before,
// it holds exactly the file just read, and nothing after a failed read.
TEST_F(FilesTest, WholeFileReadsIntoAReusedBuffer) {
  const struct {
    const char* name;  // file to read, "" for one that is not there
    std::size_t size;  // its size
  } cases[] = {{"big", 100000}, {"small", 10}, {"empty", 0},   {"middle", 70000},
               {"", 0},         {"tiny", 5},   {"big", 100000}};
  FileBuffer buffer;
  for (const auto& c : cases) {
    std::string want;
    for (std::size_t i = 0; i < c.size; ++i) want += static_cast<char>('a' + (i * 7 + c.size) % 26);
    std::string reason;
    if (*c.name == '\0') {
      EXPECT_FALSE(read_whole_file(path("missing"), buffer, reason));
      EXPECT_TRUE(buffer.bytes().empty());
      EXPECT_FALSE(reason.empty());
      continue;
    }
    put(c.name, want);
    ASSERT_TRUE(read_whole_file(path(c.name), buffer, reason)) << c.name << ": " << reason;
    EXPECT_EQ(buffer.bytes(), want) << c.name;
  }
}

}  // namespace
}  // namespace zekra
