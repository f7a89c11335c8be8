// Tests of the per-file loop's path forming: the source path from the directory part and
// the found name, and the report path with ".ZKT" in place of the name's extension.
#include "driver/file_loop.h"

#include <gtest/gtest.h>

#include <memory>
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
  f.source_name.set(name);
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
  const std::string w23 = "ABCDEFGHIJKLMNOPQRSTUVW";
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
      // Bases of 28 to 32 bytes: ".ZKT" whole, then as much of it as fits.
      {"", b28 + ".PLI", b28 + ".PLI", b28 + ".ZKT"},
      {"", b29 + ".PL", b29 + ".PL", b29 + ".ZK"},
      {"", b30 + ".P", b30 + ".P", b30 + ".Z"},
      {"", b31 + ".", b31 + ".", b31 + "."},
      {"", b32, b32, b32},
      {"SRC\\", b28 + ".PLI", "SRC\\" + b28 + ".", "SRC\\" + b28},
      // A path of more than 33 bytes is cut to 33; the base is taken from what is left.
      {"SUBDIR\\", w23 + ".PLI", "SUBDIR\\" + w23 + ".PL", "SUBDIR\\" + w23 + ".Z"},
      {"SUBDIR\\", w23 + "XYZ.PLI", "SUBDIR\\" + w23 + "XYZ", "SUBDIR\\" + w23 + "XY"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE("dir \"" + c.target_dir + "\", name \"" + c.name + "\"");
    FileLoop f{};
    form_paths(f, c.target_dir, c.name);
    EXPECT_EQ(f.source_path.whole(), field_of<kSourcePathWidth>(c.source_path).whole());
    EXPECT_EQ(f.report_path.whole(), field_of<kReportPathWidth>(c.report_path).whole());
  }
}

TEST(FilePathTest, ShorterNameAfterLongerLeavesNothingBehind) {
  FileLoop f{};
  form_paths(f, "SRC\\", "PROG0001.PLI");
  EXPECT_EQ(f.source_path.upto_space(), "SRC\\PROG0001.PLI");
  form_paths(f, "SRC\\", "P2.PLI");
  EXPECT_EQ(f.source_path.whole(), field_of<kSourcePathWidth>("SRC\\P2.PLI").whole());
  EXPECT_EQ(f.report_path.whole(), field_of<kReportPathWidth>("SRC\\P2.ZKT").whole());
  form_paths(f, "SRC\\", "P3");
  EXPECT_EQ(f.report_path.whole(), field_of<kReportPathWidth>("SRC\\P3.ZKT").whole());
}

}  // namespace
}  // namespace zekra
