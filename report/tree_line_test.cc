// Tests of the tree line: repeat markers, the tag-jump line number (declaration or CALL),
// and the cut at byte 150 of a deep line with a long source name.
#include "report/tree_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/report_fixture_test.h"

namespace zekra {
namespace {

using namespace zekra::testing;

TEST(TreeLineTest, RepeatMarker) {
  struct Case {
    int occurrences;     // how often A calls B
    const char* marker;  // what follows the name
  };
  const Case cases[] = {{1, ""},       {2, "(+1)"},   {10, "(+9)"}, {11, "(+*)"},
                        {100, "(+*)"}, {101, "(+*)"}, {150, "(+*)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("calls " + std::to_string(c.occurrences));
    std::vector<Add> adds = {{"A", "", 1}};
    for (int i = 0; i < c.occurrences; ++i) adds.push_back({"A", "B", 2u + i});
    Fixture f(adds);
    EXPECT_TRUE(f.write("S.PLI", '0'));
    expect_lines(f, {L("A"), L(std::string("`~B") + c.marker)});
  }
}

TEST(TreeLineTest, MarkerDirectlyBehindA32ByteName) {
  const std::string n32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  Fixture f({{"A", "", 1}, {"A", n32, 2}, {"A", n32, 3}, {"A", "C", 4}});
  EXPECT_TRUE(f.write("S.PLI", '0'));
  expect_lines(f, {L("A"), L("{~" + n32 + "(+1)"), L("`~C")});
}

TEST(TreeLineTest, TagJumpLineOfDeclarationOrFirstCall) {
  // B is not declared: the line of its first CALL. C is: the line of its heading.
  Fixture f(
      {{"A", "", 1}, {"A", "B", 3}, {"A", "C", 4}, {"A", "B", 7}, {"C", "", 20}, {"C", "B", 21}});
  EXPECT_TRUE(f.write("SRC.PLI", '1'));
  expect_lines(f, {L("SRC.PLI 00001  A"), L("SRC.PLI 00003  {~B(+1)"), L("SRC.PLI 00020  `~C"),
                   L("SRC.PLI 00021       `~B")});
}

TEST(TreeLineTest, DeepLineIsCutAtByte150) {
  // A 32-byte source name gives a 40-byte prefix; at level 20 the 19 ancestor columns
  // end at byte 135, the connectors take bytes 136 to 139 and the name begins at 140.
  const std::string source = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01.PLI";
  struct Case {
    std::string leaf;  // the callee at level 20
    int calls;         // how often C19 calls it
    std::string tail;  // what stands from byte 140 on, as far as it goes
    bool declared;     // the leaf has a heading of its own, in line 300
  };
  const Case cases[] = {
      {"AB", 1, "AB", false},
      {"ABCDEFGHIJK", 1, "ABCDEFGHIJK", false},
      {"ABCDEFGHIJKL", 1, "ABCDEFGHIJK", false},
      {"ABCDEFGHIJKL", 1, "ABCDEFGHIJK", true},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 1, "ABCDEFGHIJK", false},
      {"ABCDEFG", 2, "ABCDEFG(+1)", false},
      {"ABCDEFG", 2, "ABCDEFG(+1)", true},
      {"ABCDEFGH", 2, "ABCDEFGH(+1", false},
      {"ABCDEFGH", 2, "ABCDEFGH(+1", true},
      {"ABCDEFGHIJ", 12, "ABCDEFGHIJ(", false},
      {"ABCDEFGHIJK", 12, "ABCDEFGHIJK", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf + " called " + std::to_string(c.calls) + " times" +
                 (c.declared ? ", declared" : ""));
    std::vector<Add> adds = {{"R", "", 1}, {"R", "C1", 2}};
    for (int i = 1; i < 19; ++i) {
      adds.push_back({"C" + std::to_string(i), "", 10u * i});
      adds.push_back({"C" + std::to_string(i), "C" + std::to_string(i + 1), 10u * i + 1});
    }
    adds.push_back({"C19", "", 190});
    for (int k = 0; k < c.calls; ++k) adds.push_back({"C19", c.leaf, 191u + k});
    if (c.declared) adds.push_back({c.leaf, "", 300});
    Fixture f(adds);
    EXPECT_TRUE(f.write(source, '1'));

    const std::string line = source + (c.declared ? " 00300  " : " 00191  ") +
                             std::string(95, ' ') + "\x84\xA4\x84\x9F" + c.tail;
    ASSERT_LE(line.size(), 150u);
    const std::string console_line = line + std::string(150 - line.size(), ' ') + "\n";
    ASSERT_GE(f.console.bytes.size(), console_line.size());
    EXPECT_EQ(f.console.bytes.substr(f.console.bytes.size() - console_line.size()), console_line);
    const std::string file_line = line + "\r\n";
    ASSERT_GE(f.file.bytes.size(), file_line.size());
    EXPECT_EQ(f.file.bytes.substr(f.file.bytes.size() - file_line.size()), file_line);
    // The line above: C19 at level 19, declared in line 190.
    const std::string above = source + " 00190  " + std::string(90, ' ') +
                              "\x84\xA4\x84\x9F"
                              "C19";
    EXPECT_NE(f.file.bytes.find(above + "\r\n" + file_line), std::string::npos);
  }
}

}  // namespace
}  // namespace zekra
