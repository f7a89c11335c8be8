// Tests of the roots: role marking, root order, the main-only note, the root line with and
// without tag jump, and a root whose records are split into two runs.
#include "report/roots.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/report_fixture_test.h"

namespace zekra {
namespace {

using namespace zekra::testing;

std::string count4(std::size_t n) {
  const std::string s = std::to_string(n);
  return std::string(4 - s.size(), '0') + s;
}

// Checks console and file against the heading for records and the items in order.
void expect_report(const Fixture& f, const std::string& source, std::size_t records,
                   const std::vector<Out>& outs) {
  const Expected e = expected_items(outs);
  const std::string console =
      "======= Used number of LINK-TBL =" + count4(records) + "/1000\n" + e.console;
  const std::string file =
      source + " ====== Used number of LINK-TBL =" + count4(records) + "/1000\r\n" + e.file;
  EXPECT_EQ(f.console.bytes, console);
  EXPECT_EQ(f.file.bytes, file);
}

struct RootCase {
  const char* what;
  std::vector<Add> adds;
  char tag_jump_sw;
  std::vector<Out> outs;
};

TEST(ListRootsTest, RootsAndTheirFirstLevel) {
  const RootCase cases[] = {
      {"a procedure that nobody calls and that calls nothing",
       {{"A", "", 1}},
       '0',
       {L("A"), M(kMainOnly)}},
      {"several roots in the order of their declarations",
       {{"A", "", 1}, {"A", "X", 2}, {"B", "", 5}, {"C", "", 8}, {"C", "Y", 9}, {"D", "", 12}},
       '0',
       {L("A"), L("`~X"), L("B"), M(kMainOnly), L("C"), L("`~Y"), L("D"), M(kMainOnly)}},
      {"one call gets the last mark, two the branch mark",
       {{"A", "", 1}, {"A", "B", 2}, {"A", "C", 3}, {"D", "", 4}, {"D", "E", 5}},
       '0',
       {L("A"), L("{~B"), L("`~C"), L("D"), L("`~E")}},
      {"a procedure calling itself is no root", {{"P", "", 1}, {"P", "P", 2}}, '0', {}},
      {"two procedures calling each other are no roots",
       {{"P", "", 1}, {"P", "Q", 2}, {"Q", "", 3}, {"Q", "P", 4}},
       '0',
       {}},
      {"a called procedure is listed only under its caller",
       {{"B", "", 1}, {"A", "", 3}, {"A", "B", 4}},
       '0',
       {L("A"), L("`~B")}},
      {"the implicit MAIN with tag jump",
       {{"", "", 1}, {"", "SUB3", 5}},
       '1',
       {L("PROG1.PLI 00001  MAIN"), L("PROG1.PLI 00005  `~SUB3")}},
      {"tag jump on a root shows its declaration line",
       {{"TOP", "", 7}, {"TOP", "X", 9}},
       '1',
       {L("PROG1.PLI 00007  TOP"), L("PROG1.PLI 00009  `~X")}},
      // A later run of a root after another root is listed again: its first record is
      // taken as the root's own, and its tree starts with the record after it.
      {"a root split by another root",
       {{"A", "", 1}, {"A", "X", 2}, {"B", "", 3}, {"A", "Y", 5}, {"A", "Z", 6}},
       '1',
       {L("PROG1.PLI 00001  A"), L("PROG1.PLI 00002  `~X"), L("PROG1.PLI 00003  B"), M(kMainOnly),
        L("PROG1.PLI 00005  A"), L("PROG1.PLI 00006  `~Z")}},
      {"a later run of a single record is a main-only root",
       {{"A", "", 1}, {"A", "X", 2}, {"B", "", 3}, {"A", "Y", 5}},
       '0',
       {L("A"), L("`~X"), L("B"), M(kMainOnly), L("A"), M(kMainOnly)}},
      {"a root split by called records only is passed over",
       {{"A", "", 1}, {"A", "X", 2}, {"X", "", 3}, {"A", "Y", 5}},
       '0',
       {L("A"), L("`~X")}},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.adds);
    const std::size_t records = static_cast<std::size_t>(link_used_value(*f.t));
    EXPECT_TRUE(f.write("PROG1.PLI", c.tag_jump_sw));
    expect_report(f, "PROG1.PLI", records, c.outs);
    EXPECT_EQ(f.rep.interrupt_sw, '0');
  }
}

// The table's last record is a root's heading: the slot after it is the end marker, so the
// root calls nothing and gets the main-only note.
TEST(ListRootsTest, HeadingInTheLastRecordOfAFullTable) {
  std::vector<Add> adds = {{"P", "", 1}};
  std::vector<Out> outs = {L("P")};
  for (int i = 0; i < 998; ++i) {
    adds.push_back({"P", numbered("X", i), static_cast<std::uint64_t>(i + 2)});
    outs.push_back(L((i < 997 ? "{~" : "`~") + numbered("X", i)));
  }
  adds.push_back({"Z", "", 1000});
  outs.push_back(L("Z"));
  outs.push_back(M(kMainOnly));
  Fixture f(adds);
  ASSERT_EQ(link_used_value(*f.t), 1000);
  EXPECT_TRUE(f.write("PROG1.PLI", '0'));
  expect_report(f, "PROG1.PLI", 1000, outs);
}

TEST(ListRootsTest, RoleOfEverySlot) {
  Fixture f({{"A", "", 1},
             {"A", "B", 2},
             {"B", "", 3},
             {"B", "C", 4},
             {"C", "", 5},
             {"D", "", 6},
             {"D", "D", 7},
             {"E", "", 8},
             {"E", "EXT", 9}});
  EXPECT_TRUE(f.write("S.PLI", '0'));
  const std::string roles = "MMSSSSSMMS";  // slots 1 to 10, the end marker last
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(f.t->slot[n].link_role, roles[n - 1]) << "slot " << n;
  EXPECT_EQ(f.t->slot[11].link_role, ' ');
  EXPECT_EQ(f.t->link_used.whole(), "0010");
}

TEST(ListRootsTest, NameOf32BytesFillsItsColumns) {
  const std::string n32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  {
    Fixture f({{n32, "", 1}});
    EXPECT_TRUE(f.write("PROG0001.PLI", '0'));
    EXPECT_EQ(f.console.bytes.substr(43, 151), n32 + std::string(118, ' ') + "\n");
  }
  {
    Fixture f({{n32, "", 1}});
    EXPECT_TRUE(f.write("PROG0001.PLI", '1'));
    // The prefix takes bytes 1 to 20, the name bytes 21 to 52.
    expect_report(f, "PROG0001.PLI", 1, {L("PROG0001.PLI 00001  " + n32), M(kMainOnly)});
  }
}

}  // namespace
}  // namespace zekra
