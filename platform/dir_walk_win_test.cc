// Tests of the Windows directory walk: paths formed from directory names with double-byte
// characters, and files found that their paths do not reach.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dir_walk.h"
#include "platform/win_scratch_dir_test.h"

namespace zekra {
namespace {

class WinDirWalkTest : public testing::WinScratchDirTest {
 protected:
  WinDirWalkTest() : WinScratchDirTest("zekra-walk-") {}

  void make_dir(const std::string& name) { ASSERT_TRUE(CreateDirectoryA(name.c_str(), nullptr)); }
  void touch(const std::string& name) {
    const HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name << ": " << GetLastError();
    CloseHandle(h);
  }
  static bool any(std::string_view) { return true; }

  // The paths the walk of dir finds, sorted, and its problems as "PATH: REASON".
  void walk(const std::string& dir, std::vector<std::string>& paths,
            std::vector<std::string>& problems) {
    std::vector<WalkedFile> files;
    std::vector<WalkProblem> found;
    walk_directory(dir, any, files, found);
    for (const WalkedFile& f : files) paths.push_back(f.path);
    std::sort(paths.begin(), paths.end());
    for (const WalkProblem& p : found) problems.push_back(p.path + ": " + p.reason);
  }
};

// ソ and 表 end in the byte 0x5C, which is no separator there: a directory whose name ends in
// one is walked, and one that holds one takes "/" after it like any other.
TEST_F(WinDirWalkTest, DoubleByteNamesEndingInTheBackslashByte) {
  if (GetACP() != 932) GTEST_SKIP() << "the system code page is " << GetACP() << ", not 932";
  SetCurrentDirectoryA(dir_.string().c_str());
  const std::string so = "\x83\x5C";  // ソ
  const std::string hyo_a =
      "\x95\x5C"
      "A";  // 表A
  make_dir(so);
  touch(so + "\\A.PLI");
  make_dir(hyo_a);
  touch(hyo_a + "\\B.PLI");
  const struct {
    std::string dir;                 // the directory walked
    std::vector<std::string> paths;  // what the walk finds
  } cases[] = {
      {so, {so + "/A.PLI"}},
      {hyo_a, {hyo_a + "/B.PLI"}},
      {".", {"./" + so + "/A.PLI", "./" + hyo_a + "/B.PLI"}},
      {".\\", {".\\" + so + "\\A.PLI", ".\\" + hyo_a + "\\B.PLI"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> paths, problems;
    walk(c.dir, paths, problems);
    EXPECT_EQ(paths, c.paths) << c.dir;
    EXPECT_TRUE(problems.empty()) << c.dir;
  }
}

// A name outside the code page comes from the listing with "?" in it, which reaches no file:
// the walk says so instead of leaving the file out without a word.
TEST_F(WinDirWalkTest, NameOutsideTheCodePageIsToldAbout) {
  SetCurrentDirectoryA(dir_.string().c_str());
  const HANDLE h = CreateFileW(L"SUB\\\xD55C.PLI", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);  // 한.PLI
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(h);
  touch("SUB\\OK.PLI");
  std::vector<std::string> paths, problems;
  walk("SUB", paths, problems);
  EXPECT_EQ(paths, std::vector<std::string>{"SUB/OK.PLI"});
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("SUB/", 0), 0u) << problems[0];
}

// Names beginning with "." are passed over, with everything below them.
TEST_F(WinDirWalkTest, DotNamesArePassedOver) {
  SetCurrentDirectoryA(dir_.string().c_str());
  touch("SUB\\A.PLI");
  touch("SUB\\.B.PLI");
  make_dir("SUB\\.HID");
  touch("SUB\\.HID\\C.PLI");
  std::vector<std::string> paths, problems;
  walk("SUB", paths, problems);
  EXPECT_EQ(paths, std::vector<std::string>{"SUB/A.PLI"});
  EXPECT_TRUE(problems.empty());
}

}  // namespace
}  // namespace zekra
