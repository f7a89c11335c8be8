// Tests of the Windows source, report and output files on a scratch directory: open statuses,
// bytes read as they are, the same-file check, the report written through a temporary file,
// and the output written to a device as it is.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/temp_name_test.h"
#include "platform/win_scratch_dir_test.h"

namespace zekra {
namespace {

// The same-file check as the file loop makes it, after its one look at the path.
bool same_file(const SourceFile& f, const std::string& p) {
  FileInfo there;
  file_info_of(p, there);
  return f.is_same_file(p, there);
}

namespace fs = std::filesystem;

class WinFilesTest : public testing::WinScratchDirTest {
 protected:
  WinFilesTest() : WinScratchDirTest("zekra-files-") {}

  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }

  void put(const std::string& rel, const std::string& bytes) {
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  std::string get(const std::string& rel) const {
    std::ifstream f(dir_ / rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  // The names in a directory of the scratch tree, files and directories alike.
  std::vector<std::string> names(const std::string& rel = "") const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_ / rel))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

using Names = std::vector<std::string>;

TEST_F(WinFilesTest, OpenStatuses) {
  put("A.PLI", "X\r\n");
  struct Case {
    std::string path;    // the name opened
    const char* status;  // the expected status
  };
  const Case cases[] = {
      {path("A.PLI"), "00"},
      {path("a.pli"), "00"},  // names are not case-sensitive
      {dir_.string() + "/A.PLI", "00"},
      {path("NONE.PLI"), "35"},
      {path("NODIR\\A.PLI"), "35"},
      {path("SUB"), "30"},  // a directory
      {"NUL", "30"},        // a device
      {path("A?.PLI"), "30"},
  };
  for (const auto& c : cases) {
    auto f = std::make_unique<SourceFile>();
    char status[2] = {'?', '?'};
    f->open(c.path, status);
    EXPECT_EQ(std::string(status, 2), c.status) << c.path;
    EXPECT_EQ(f->is_open(), std::string(c.status) == "00") << c.path;
    f->close();
  }
}

TEST_F(WinFilesTest, SourceBytesComeAsTheyAre) {
  const std::string bytes("A\r\nB\x1A\0C\n\x83\x5C", 10);
  put("A.PLI", bytes);
  auto f = std::make_unique<SourceFile>();
  char status[2];
  f->open(path("A.PLI"), status);
  ASSERT_TRUE(f->is_open());
  std::string got;
  char buf[3];
  for (long n; (n = f->read(buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(f->read(buf, sizeof buf), 0);
  f->close();
}

TEST_F(WinFilesTest, SameFileByNameOrByIdentity) {
  put("SUB\\A.PLI", "X\r\n");
  put("SUB\\B.PLI", "X\r\n");
  auto f = std::make_unique<SourceFile>();
  char status[2];
  f->open(path("SUB\\A.PLI"), status);
  ASSERT_TRUE(f->is_open());
  EXPECT_TRUE(same_file(*f, path("SUB\\A.PLI")));
  EXPECT_TRUE(same_file(*f, path("SUB\\a.pli")));
  EXPECT_TRUE(same_file(*f, dir_.string() + "/SUB/A.PLI"));
  EXPECT_FALSE(same_file(*f, path("SUB\\B.PLI")));
  EXPECT_FALSE(same_file(*f, path("SUB\\A.ZKT")));
  f->close();
}

TEST_F(WinFilesTest, ReportReplacesTheOldOneOnlyWhenComplete) {
  put("SUB\\R.ZKT", "old");
  auto r = std::make_unique<ReportFile>();
  ASSERT_TRUE(r->create(path("SUB\\R.ZKT")));
  ASSERT_TRUE(r->write("line\r\n", 6));
  // While it is written, the new report is a temporary file beside the old one.
  const Names during = names("SUB");
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0].rfind(".zekra-", 0), 0u) << during[0];
  EXPECT_EQ(get("SUB\\R.ZKT"), "old");
  const std::string big(200000, 'x');  // more than the buffer holds
  ASSERT_TRUE(r->write(big.data(), big.size()));
  ASSERT_TRUE(r->close());
  EXPECT_EQ(get("SUB\\R.ZKT"), "line\r\n" + big);
  EXPECT_EQ(names("SUB"), Names{"R.ZKT"});
}

// A run ended outright leaves its temporary file; a later process of the same number meets
// that name and takes the next.
TEST_F(WinFilesTest, ReportPassesOverTemporaryNamesLeftBehind) {
  auto r = std::make_unique<ReportFile>();
  ASSERT_TRUE(r->create(path("FIRST.ZKT")));
  ASSERT_EQ(names().size(), 2u);
  const std::string used = names()[0];  // .zekra-PID-SERIAL.tmp, before SUB
  r->abandon();
  const std::string left1 = testing::later_temp_name(used, 1);
  const std::string left2 = testing::later_temp_name(used, 2);
  put(left1, "LEFT");
  put(left2, "LEFT");

  ASSERT_TRUE(r->create(path("A.ZKT")));
  ASSERT_TRUE(r->write("NEW\r\n", 5));
  ASSERT_TRUE(r->close()) << r->reason();
  EXPECT_EQ(get("A.ZKT"), "NEW\r\n");
  EXPECT_EQ(get(left1), "LEFT");
  Names want{left1, left2, "A.ZKT", "SUB"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names(), want);
}

TEST_F(WinFilesTest, AbandonedReportLeavesNothingBehind) {
  put("R.ZKT", "old");
  auto r = std::make_unique<ReportFile>();
  ASSERT_TRUE(r->create(path("R.ZKT")));
  ASSERT_TRUE(r->write("new\r\n", 5));
  r->abandon();
  EXPECT_FALSE(r->is_open());
  EXPECT_EQ(get("R.ZKT"), "old");
  EXPECT_EQ(names(), (Names{"R.ZKT", "SUB"}));
}

// Ctrl-C removes the temporary report from another thread while the run still holds it open.
TEST_F(WinFilesTest, TemporaryReportCanBeRemovedWhileOpen) {
  auto r = std::make_unique<ReportFile>();
  ASSERT_TRUE(r->create(path("R.ZKT")));
  ASSERT_TRUE(r->write("new\r\n", 5));
  const Names during = names();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_TRUE(DeleteFileA(path(during[0]).c_str())) << GetLastError();
  r->abandon();
  EXPECT_EQ(names(), Names{"SUB"});
}

TEST_F(WinFilesTest, DriveRelativeReportStaysInTheCurrentDirectory) {
  fs::current_path(dir_ / "SUB");
  const std::string drive = dir_.string().substr(0, 2);
  auto r = std::make_unique<ReportFile>();
  ASSERT_TRUE(r->create(drive + "R.ZKT"));
  ASSERT_TRUE(r->write("x\r\n", 3));
  ASSERT_TRUE(r->close());
  EXPECT_EQ(get("SUB\\R.ZKT"), "x\r\n");
  EXPECT_EQ(names("SUB"), Names{"R.ZKT"});
}

TEST_F(WinFilesTest, FailuresGiveTheSystemsReason) {
  auto r = std::make_unique<ReportFile>();
  EXPECT_FALSE(r->create(path("NODIR\\R.ZKT")));
  const std::string why = r->reason();
  EXPECT_FALSE(why.empty());
  EXPECT_NE(why.back(), '\n');
  EXPECT_NE(why.back(), '.');

  // A directory in the report's place cannot be replaced: the close fails, the temporary
  // file goes and the directory stays.
  ASSERT_TRUE(r->create(path("SUB")));
  ASSERT_TRUE(r->write("new\r\n", 5));
  EXPECT_FALSE(r->close());
  EXPECT_FALSE(std::string(r->reason()).empty());
  EXPECT_TRUE(fs::is_directory(dir_ / "SUB"));
  EXPECT_EQ(names(), Names{"SUB"});
}

// A device is written to as it is; a file on disk is replaced, and a directory refused.
TEST_F(WinFilesTest, OutputToADeviceAFileOrADirectory) {
  fs::current_path(dir_);
  const auto output = [](const std::string& path) {
    OutputFile out;
    if (!out.create(path)) return std::string(out.reason());
    if (!out.write("VIEW\r\n", 6) || !out.commit()) return std::string(out.reason());
    return std::string();
  };
  EXPECT_EQ(output("NUL"), "");
  EXPECT_EQ(output("nul"), "");
  put("OLD.TXT", "OLD\r\n");
  EXPECT_EQ(output("OLD.TXT"), "");
  EXPECT_EQ(get("OLD.TXT"), "VIEW\r\n");
  EXPECT_NE(output("SUB"), "");
  // A read-only file is refused and stays as it was.
  put("RO.TXT", "RO\r\n");
  ASSERT_TRUE(SetFileAttributesA(path("RO.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(output("RO.TXT"), "");
  EXPECT_EQ(get("RO.TXT"), "RO\r\n");
  EXPECT_EQ(names(), (Names{"OLD.TXT", "RO.TXT", "SUB"}));
}

// A named pipe with one instance gets the view: nothing takes that instance first.
TEST_F(WinFilesTest, OutputToANamedPipe) {
  const std::string name = "\\\\.\\pipe\\zekra-output-" + std::to_string(GetCurrentProcessId());
  const HANDLE server =
      CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  std::string got;
  std::thread reader([&] {
    // The client may have come, and gone, before: what it wrote is read all the same.
    ConnectNamedPipe(server, nullptr);
    char buf[64];
    DWORD n = 0;
    while (ReadFile(server, buf, sizeof buf, &n, nullptr) && n > 0) got.append(buf, n);
  });
  OutputFile out;
  const bool created = out.create(name);
  EXPECT_TRUE(created) << out.reason();
  if (created) {
    EXPECT_TRUE(out.write("VIEW\r\n", 6));
    EXPECT_TRUE(out.commit()) << out.reason();
  } else {
    // Let the reader go: connect and leave at once.
    const HANDLE h =
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  reader.join();
  CloseHandle(server);
  EXPECT_EQ(got, created ? "VIEW\r\n" : "");
  EXPECT_EQ(names(), Names{"SUB"});
}

}  // namespace
}  // namespace zekra
