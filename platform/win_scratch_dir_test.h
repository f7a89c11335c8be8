// Shared by the Windows platform tests: a scratch directory of the test's own, with a
// subfolder SUB, removed again with every file in it, read-only and hidden ones included.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zekra::testing {

class WinScratchDirTest : public ::testing::Test {
 protected:
  explicit WinScratchDirTest(const char* prefix) : prefix_(prefix) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + std::to_string(GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "SUB");
    old_cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
      SetFileAttributesA(e.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string prefix_;             // the start of the directory's name
  std::filesystem::path dir_;      // the scratch directory
  std::filesystem::path old_cwd_;  // the working directory before the test
};

}  // namespace zekra::testing
