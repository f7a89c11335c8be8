// Tests of the per-file loop's path forming: the source path from the directory part and
// the whole found name, and the report path with ".ZKT" from the name's first "." on.
#include "driver/file_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zekra {
namespace {

struct PathCase {
  std::string target_dir;   // the target's directory part
  std::string name;         // the found name
  std::string source_path;  // expected, without padding
  std::string report_path;  // expected, without padding
};

std::string fill(std::size_t n, char c) {
  return std::string(n, c);
}

template <std::size_t N>
Field<N> field_of(const std::string& text) {
  Field<N> f;
  f.set(text);
  return f;
}

void form_paths(FileLoop& f, const std::string& dir, const std::string& name) {
  std::memcpy(f.search_result, name.c_str(), name.size() + 1);
  const Field<kTargetWidth> target_dir = field_of<kTargetWidth>(dir);
  form_source_path(f, target_dir);
  form_report_path(f, target_dir);
}

TEST(FilePathTest, SourceAndReportPaths) {
  const std::string b28 = fill(28, 'B');
  const std::string b29 = fill(29, 'B');
  const std::string b30 = fill(30, 'B');
  const std::string b31 = fill(31, 'B');
  const std::string b32 = fill(32, 'B');
  const std::string long_dir = "/" + fill(126, 'D') + "/";  // the longest directory part
  const std::string long_name = fill(250, 'N') + ".PLI";
  const PathCase cases[] = {
      {"", "PROG1.PLI", "PROG1.PLI", "PROG1.ZKT"},
      {"SRC\\", "PROG01.SRC", "SRC\\PROG01.SRC", "SRC\\PROG01.ZKT"},
      {"SRC\\SUB\\", "P1.PLI", "SRC\\SUB\\P1.PLI", "SRC\\SUB\\P1.ZKT"},
      {"src/", "prog1.pli", "src/prog1.pli", "src/prog1.ZKT"},
      {"C:", "P1.PLI", "C:P1.PLI", "C:P1.ZKT"},
      {"", "PROG1", "PROG1", "PROG1.ZKT"},
      {"", "A.B.C", "A.B.C", "A.ZKT"},
      {"SRC\\", "A.B.C", "SRC\\A.B.C", "SRC\\A.ZKT"},
      // A "." in the directory part does not end the base.
      {"..\\SRC\\", "A.PLI", "..\\SRC\\A.PLI", "..\\SRC\\A.ZKT"},
      {"../src/", "a.pli", "../src/a.pli", "../src/a.ZKT"},
      {"V1.2\\", "PROG", "V1.2\\PROG", "V1.2\\PROG.ZKT"},
      // Long bases and long paths are taken whole.
      {"", b28 + ".PLI", b28 + ".PLI", b28 + ".ZKT"},
      {"", b29 + ".PL", b29 + ".PL", b29 + ".ZKT"},
      {"", b30 + ".P", b30 + ".P", b30 + ".ZKT"},
      {"", b31 + ".", b31 + ".", b31 + ".ZKT"},
      {"", b32, b32, b32 + ".ZKT"},
      {"SRC\\", b28 + ".PLI", "SRC\\" + b28 + ".PLI", "SRC\\" + b28 + ".ZKT"},
      {"/tmp/x/proj/src/", "VALID.PLI", "/tmp/x/proj/src/VALID.PLI", "/tmp/x/proj/src/VALID.ZKT"},
      {long_dir, long_name, long_dir + long_name, long_dir + fill(250, 'N') + ".ZKT"},
      // Spaces in a found name are part of the paths.
      {"SRC/", "A B.PLI", "SRC/A B.PLI", "SRC/A B.ZKT"},
      {"", "A B", "A B", "A B.ZKT"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE("dir \"" + c.target_dir + "\", name \"" + c.name + "\"");
    FileLoop f{};
    form_paths(f, c.target_dir, c.name);
    EXPECT_EQ(f.source_path.text(), c.source_path);
    EXPECT_EQ(f.report_path.text(), c.report_path);
  }
}

TEST(FilePathTest, ShorterNameAfterLongerLeavesNothingBehind) {
  FileLoop f{};
  form_paths(f, "SRC\\", "PROG0001.PLI");
  EXPECT_EQ(f.source_path.text(), "SRC\\PROG0001.PLI");
  form_paths(f, "SRC\\", "P2.PLI");
  EXPECT_EQ(f.source_path.text(), "SRC\\P2.PLI");
  EXPECT_EQ(f.report_path.text(), "SRC\\P2.ZKT");
  form_paths(f, "SRC\\", "P3");
  EXPECT_EQ(f.report_path.text(), "SRC\\P3.ZKT");
}

}  // namespace
}  // namespace zekra
