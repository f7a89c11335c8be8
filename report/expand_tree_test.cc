// Tests of the call-tree expansion: order of the lines, the sibling rule, descent, a
// subtree under two callers, recursion and the depth limit of 20 levels.
#include "report/expand_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/report_fixture_test.h"

namespace zekra {
namespace {

using namespace zekra::testing;

const std::string kDepthMessage =
    " Interrupted this process. Because this program exceed the hierarchical depth limit "
    "(max 20).";

// TOP calls INIT, PRINTX twice and ENDJOB; INIT calls SETUP and ENDJOB calls CLOSEALL.
const std::vector<Add> kExample = {
    {"TOP", "", 1},        {"TOP", "INIT", 2},   {"TOP", "PRINTX", 3},
    {"TOP", "PRINTX", 4},  {"TOP", "ENDJOB", 5}, {"INIT", "", 9},
    {"INIT", "SETUP", 10}, {"ENDJOB", "", 14},   {"ENDJOB", "CLOSEALL", 15},
};

TEST(ExpandTreeTest, ExampleTreeWithoutTagJump) {
  Fixture f(kExample);
  EXPECT_TRUE(f.write("PROG1.PLI", '0'));
  // The second PRINTX call raises the count of the first record instead of taking a slot, hence
  // "(+1)" on one line. INIT has a later sibling, so its mark turns into "!" above SETUP; ENDJOB
  // is the last call, so CLOSEALL gets five spaces.
  expect_lines(f, {L("TOP"), L("{~INIT"), L("!   `~SETUP"), L("{~PRINTX(+1)"), L("`~ENDJOB"),
                   L("     `~CLOSEALL")});
  // The walk ends by backing up past row 1, which leaves level 0; after a depth stop the level
  // would be 21.
  EXPECT_EQ(f.tr->cur_level, 0);
  EXPECT_EQ(f.rep.interrupt_sw, '0');
}

TEST(ExpandTreeTest, ExampleTreeWithTagJump) {
  Fixture f(kExample);
  EXPECT_TRUE(f.write("PROG1.PLI", '1'));
  expect_lines(f, {L("PROG1.PLI 00001  TOP"), L("PROG1.PLI 00009  {~INIT"),
                   L("PROG1.PLI 00010  !   `~SETUP"), L("PROG1.PLI 00003  {~PRINTX(+1)"),
                   L("PROG1.PLI 00014  `~ENDJOB"), L("PROG1.PLI 00015       `~CLOSEALL")});
}

TEST(ExpandTreeTest, RoadOfOneSource) {
  Fixture f({{"MAIN1", "", 1}, {"MAIN1", "SUBA", 3}, {"SUBA", "", 8}, {"SUBA", "SUBB", 9}});
  EXPECT_TRUE(f.write("PROG1.PLI", '1'));
  expect_lines(f, {L("PROG1.PLI 00001  MAIN1"), L("PROG1.PLI 00008  `~SUBA"),
                   L("PROG1.PLI 00009       `~SUBB")});
}

struct TreeCase {
  const char* what;
  std::vector<Add> adds;
  std::vector<Out> outs;
};

TEST(ExpandTreeTest, ShapesOfTrees) {
  // In the last case B's first record is its call to X in slot 3, so the descent begins at slot 4
  // and draws Y but not X. In the later-run case, A's run of siblings ends at slot 3, where the
  // procedure changes to B, so D is not reached.
  const TreeCase cases[] = {
      {"a callee with two calls of its own",
       {{"A", "", 1}, {"A", "B", 2}, {"B", "", 3}, {"B", "C", 4}, {"B", "D", 5}},
       {L("A"), L("`~B"), L("     {~C"), L("     `~D")}},
      {"a subtree under each of its callers",
       {{"A", "", 1},
        {"A", "B", 2},
        {"A", "C", 3},
        {"C", "", 4},
        {"C", "B", 5},
        {"B", "", 6},
        {"B", "D", 7}},
       {L("A"), L("{~B"), L("!   `~D"), L("`~C"), L("     `~B"), L("          `~D")}},
      {"a declared callee followed by another procedure's record is a leaf",
       {{"A", "", 1}, {"A", "B", 2}, {"B", "", 3}, {"C", "", 4}, {"C", "B", 5}},
       {L("A"), L("`~B"), L("C"), L("`~B")}},
      {"calls of a later run are not drawn under the procedure",
       {{"A", "", 1},
        {"A", "B", 2},
        {"B", "", 3},
        {"B", "C", 4},
        {"A", "", 5},
        {"A", "D", 6},
        {"B", "", 7},
        {"B", "E", 8}},
       {L("A"), L("`~B"), L("     `~C")}},
      {"branch marks stay open below a branch",
       {{"A", "", 1},
        {"A", "B", 2},
        {"A", "E", 3},
        {"B", "", 4},
        {"B", "C", 5},
        {"C", "", 6},
        {"C", "D", 7},
        {"C", "F", 8}},
       {L("A"), L("{~B"), L("!   `~C"), L("!        {~D"), L("!        `~F"), L("`~E")}},
      // The first record of a name is taken as its declaration, even a call record.
      {"the first record of a name counts as its declaration",
       {{"A", "", 1}, {"A", "B", 2}, {"B", "X", 3}, {"B", "Y", 4}},
       {L("A"), L("`~B"), L("     `~Y")}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case keeps records and output of one shape out of the next.
    Fixture f(c.adds);
    EXPECT_TRUE(f.write("S.PLI", '0'));
    expect_lines(f, c.outs);
    EXPECT_EQ(f.rep.interrupt_sw, '0');
  }
}

// R calls C1, C1 calls C2, and so on down to C<calls>, which is not declared; a second
// root Z follows.
std::vector<Add> chain(int calls) {
  // chain(3) declares R, C1 and C2 and ends with C2 calling C3, so the number of calls equals the
  // deepest level needed.
  std::vector<Add> adds = {{"R", "", 1}, {"R", "C1", 2}};
  for (int i = 1; i < calls; ++i) {
    // The unsigned long long factor makes the line number fit the std::uint64_t member without a
    // narrowing conversion, which the braces would reject for a plain int.
    adds.push_back({numbered("C", i), "", 10ull * i});
    adds.push_back({numbered("C", i), numbered("C", i + 1), 10ull * i + 1});
  }
  adds.push_back({"Z", "", 900});
  return adds;
}

// The line of the call at level (1 to 20): every ancestor was the last call of its own.
std::string chain_line(int level, const std::string& callee) {
  // Each closed ancestor takes five columns, two for its blanked mark and three more spaces: level
  // 1 has no indent, level 3 has ten spaces.
  return std::string(5 * static_cast<std::size_t>(level - 1), ' ') + "`~" + callee;
}

TEST(ExpandTreeTest, ChainOf20CallsIsDrawnWhole) {
  Fixture f(chain(20));
  EXPECT_TRUE(f.write("S.PLI", '0'));
  std::vector<Out> outs = {L("R")};
  for (int l = 1; l <= 20; ++l) outs.push_back(L(chain_line(l, numbered("C", l))));
  outs.push_back(L("Z"));
  // Z has no calls, so its line is followed by this message on the console only.
  outs.push_back(M(kMainOnly));
  expect_lines(f, outs);
  EXPECT_EQ(f.rep.interrupt_sw, '0');
}

TEST(ExpandTreeTest, ChainOf21CallsStopsAtTheLimit) {
  Fixture f(chain(21));
  // Reaching the depth limit is not a write failure: the result stays true and only interrupt_sw
  // tells the two endings apart.
  EXPECT_TRUE(f.write("S.PLI", '0'));
  std::vector<Out> outs = {L("R")};
  // C20 is drawn at level 20 before the descent to C21 raises the level to 21 and stops the walk,
  // so C21 gets no line.
  for (int l = 1; l <= 20; ++l) outs.push_back(L(chain_line(l, numbered("C", l))));
  outs.push_back(M(kDepthMessage));  // and no further root
  expect_lines(f, outs);
  EXPECT_EQ(f.rep.interrupt_sw, '1');
}

TEST(ExpandTreeTest, RecursionRunsIntoTheLimit) {
  Fixture f({{"A", "", 1}, {"A", "P", 2}, {"P", "", 3}, {"P", "P", 4}, {"Z", "", 5}});
  EXPECT_TRUE(f.write("S.PLI", '0'));
  std::vector<Out> outs = {L("A")};
  // P's declaration in slot 3 is followed by its own call in slot 4, so every P drawn leads to
  // another descent until level 21.
  for (int l = 1; l <= 20; ++l) outs.push_back(L(chain_line(l, "P")));
  outs.push_back(M(kDepthMessage));
  expect_lines(f, outs);
}

TEST(ExpandTreeTest, RecursionThroughTwoProceduresRunsIntoTheLimit) {
  Fixture f(
      {{"A", "", 1}, {"A", "P", 2}, {"P", "", 3}, {"P", "Q", 4}, {"Q", "", 5}, {"Q", "P", 6}});
  EXPECT_TRUE(f.write("S.PLI", '0'));
  std::vector<Out> outs = {L("A")};
  // A calls P at level 1, so odd levels show P and even levels Q.
  for (int l = 1; l <= 20; ++l) outs.push_back(L(chain_line(l, l % 2 ? "P" : "Q")));
  outs.push_back(M(kDepthMessage));
  expect_lines(f, outs);
}

TEST(ExpandTreeTest, FullTableEndsAtTheMarker) {
  std::vector<Add> adds = {{"A", "", 1}};
  // Adding 0u makes the value unsigned, so the braces accept it as a line number. The declaration
  // and 999 calls fill slots 1 to 1000.
  for (int i = 2; i <= 1000; ++i) adds.push_back({"A", numbered("C", i), 0u + i});
  Fixture f(adds);
  EXPECT_TRUE(f.write("S.PLI", '0'));
  std::vector<Out> outs = {L("A")};
  for (int i = 2; i < 1000; ++i) outs.push_back(L(numbered("{~C", i)));
  outs.push_back(L("`~C1000"));  // slot 1001 holds the end marker
  expect_lines(f, outs);
}

}  // namespace
}  // namespace zekra
