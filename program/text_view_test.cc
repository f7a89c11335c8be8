// Tests of the text view: call and caller trees with their markers and jump prefixes, depth
// and brief cuts, and the Shift-JIS drawing against the report form's tree of the same calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/memory_io_test.h"
#include "program/model_builder_test.h"
#include "program/views.h"
#include "report/report_fixture_test.h"

namespace zekra::program {
namespace {

using testing::ModelBuilder;

// Runs write_text into a memory sink and hands back the bytes. A failed write is only an EXPECT,
// so the caller still compares whatever was written. With the default settings the view is the
// full tree in UTF-8 without jump prefixes.
std::string text(const Model& model, const Part& part, TextSettings settings = {}) {
  MemorySink sink;
  EXPECT_TRUE(write_text(model, part, settings, sink));
  return sink.bytes;
}

// Ends every line with LF, the last one too, since the view closes each line the same way. An
// empty string in the list therefore stands for the blank line between two trees.
std::string lines(const std::vector<std::string>& ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\n";
  return out;
}

// TOP calls INIT, PRINTX twice and ENDJOB; INIT calls SETUP, ENDJOB calls CLOSEALL. SETUP,
// PRINTX and CLOSEALL are external unless declared is set.
struct Example {
  ModelBuilder b;
  int top, init, endjob, setup, printx, closeall;
  explicit Example(bool declared = false) {
    const int s = b.source("PROG1.PLI");
    top = b.procedure("TOP", s, 1);
    init = b.procedure("INIT", s, 9);
    endjob = b.procedure("ENDJOB", s, 14);
    // With declared set the three leaves are procedures, which draw no " (external)" and, in a
    // call tree with jump prefixes, would jump to their own headings at 20 to 22 instead of to a
    // call site.
    if (declared) {
      setup = b.procedure("SETUP", s, 20);
      printx = b.procedure("PRINTX", s, 21);
      closeall = b.procedure("CLOSEALL", s, 22);
    } else {
      setup = b.external("SETUP");
      printx = b.external("PRINTX");
      closeall = b.external("CLOSEALL");
    }
    // Branches come out in the order of these calls, and their positions serve as indexes into
    // call_shown: 0 is TOP to INIT, 1 and 2 are the two calls of PRINTX. Inserting a call before
    // them shifts the index that OnlyThePartIsDrawn hides.
    b.call(top, init, s, 2);
    b.call(top, printx, s, 3);
    b.call(top, printx, s, 4);
    b.call(top, endjob, s, 5);
    b.call(init, setup, s, 10);
    b.call(endjob, closeall, s, 15);
    b.model.roots = {top};
  }
};

// Covers both kinds of column: INIT has siblings below it, so SETUP stands behind a vertical
// stroke, while ENDJOB is the last branch and leaves CLOSEALL behind four blanks.
TEST(TextViewTest, CallTreeAsTreeDrawsIt) {
  Example e;
  EXPECT_EQ(text(e.b.model, e.b.whole()), lines({
                                              "TOP",
                                              "├── INIT",
                                              "│   └── SETUP (external)",
                                              "├── PRINTX(+1) (external)",
                                              "└── ENDJOB",
                                              "    └── CLOSEALL (external)",
                                          }));
}

TEST(TextViewTest, TagJumpLines) {
  // A procedure jumps to its heading, an external name to its first call from the caller.
  Example e;
  TextSettings s;
  // The prefix goes in front of the drawing, not between the columns and the name, so the strokes
  // line up only as far as the prefixes are equally long: "PROG1.PLI:10: " pushes its line one
  // column to the right.
  s.tag_jump = true;
  EXPECT_EQ(text(e.b.model, e.b.whole(), s), lines({
                                                 "PROG1.PLI:1: TOP",
                                                 "PROG1.PLI:9: ├── INIT",
                                                 "PROG1.PLI:10: │   └── SETUP (external)",
                                                 "PROG1.PLI:3: ├── PRINTX(+1) (external)",
                                                 "PROG1.PLI:14: └── ENDJOB",
                                                 "PROG1.PLI:15:     └── CLOSEALL (external)",
                                             }));
}

// Depth counts levels below the root: 0 returns right after the root line, 1 adds its direct
// branches. A node whose branches are cut off gets no marker, as INIT shows at depth 1. Depth 2
// already gives the whole tree, which has no third level.
TEST(TextViewTest, DepthCutsLevelsBelowTheRoot) {
  Example e;
  struct Case {
    int depth;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0, {"TOP"}},
      {1, {"TOP", "├── INIT", "├── PRINTX(+1) (external)", "└── ENDJOB"}},
      {2,
       {"TOP", "├── INIT", "│   └── SETUP (external)", "├── PRINTX(+1) (external)", "└── ENDJOB",
        "    └── CLOSEALL (external)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    TextSettings s;
    s.depth = c.depth;
    EXPECT_EQ(text(e.b.model, e.b.whole(), s), lines(c.lines));
  }
}

// A calls B; B calls A, itself and C; C calls A.
struct Recursion {
  ModelBuilder b;
  // The node B is b_ because b is the builder.
  int a, b_, c;
  Recursion() {
    const int s = b.source("REC.pli");
    a = b.procedure("A", s, 1);
    b_ = b.procedure("B", s, 5);
    c = b.procedure("C", s, 10);
    b.call(a, b_, s, 2);
    // B's three calls are the three cases of recursion: back to the root, to itself, and through
    // C, which closes a longer cycle by calling A.
    b.call(b_, a, s, 6);
    b.call(b_, b_, s, 7);
    b.call(b_, c, s, 8);
    // The call kind makes no difference here: the view reads only the two ends and the position of
    // a call site.
    b.call(c, a, s, 11, CallKind::kFunction);
    b.model.roots = {a};
  }
};

// A node is recursive when it is on the path from the root to the current line, not merely when it
// was drawn before. Below C the path is A, B, C, so A is marked and not entered; without that test
// the walk would never end.
TEST(TextViewTest, RecursionIsMarkedAndNotExpanded) {
  Recursion r;
  EXPECT_EQ(text(r.b.model, r.b.whole()), lines({
                                              "A",
                                              "└── B",
                                              "    ├── A (recursive)",
                                              "    ├── B (recursive)",
                                              "    └── C",
                                              "        └── A (recursive)",
                                          }));
}

TEST(TextViewTest, CallerTrees) {
  // Callers in the order of their call sites; a caller already on the path is not followed.
  Recursion r;
  TextSettings s;
  s.tag_jump = true;
  EXPECT_EQ(text(r.b.model, r.b.whole({r.c}, true), s), lines({
                                                            "REC.pli:10: C",
                                                            "REC.pli:8: └── B",
                                                            "REC.pli:2:     ├── A",
                                                            "REC.pli:6:     │   ├── B (recursive)",
                                                            "REC.pli:11:     │   └── C (recursive)",
                                                            "REC.pli:7:     └── B (recursive)",
                                                        }));
}

TEST(TextViewTest, ProcedureCalledFromTwoFiles) {
  ModelBuilder b;
  const int s1 = b.source("src/one.pli");
  const int s2 = b.source("src/two.pli");
  const int main1 = b.procedure("MAIN1", s1, 1);
  const int main2 = b.procedure("MAIN2", s2, 1);
  const int util = b.procedure("Util", s2, 5);
  const int db = b.external("DBREAD");
  // Repeats are counted per caller: these two calls make "Util(+1)" below MAIN1, while the single
  // call from MAIN2 stays a plain "Util" in its own tree.
  b.call(main1, util, s1, 3);
  b.call(main1, util, s1, 4);
  // DBREAD is called from two files, so its jump target depends on the line above it: one.pli:6
  // directly below MAIN1, two.pli:7 below Util.
  b.call(main1, db, s1, 6);
  b.call(main2, util, s2, 2);
  b.call(util, db, s2, 7);
  b.model.roots = {main1, main2};
  TextSettings s;
  s.tag_jump = true;
  // Trees are separated by an empty line, which carries no prefix.
  EXPECT_EQ(text(b.model, b.whole(), s), lines({
                                             "src/one.pli:1: MAIN1",
                                             "src/two.pli:5: ├── Util(+1)",
                                             "src/two.pli:7: │   └── DBREAD (external)",
                                             "src/one.pli:6: └── DBREAD (external)",
                                             "",
                                             "src/two.pli:1: MAIN2",
                                             "src/two.pli:5: └── Util",
                                             "src/two.pli:7:     └── DBREAD (external)",
                                         }));
  // The callers of an external name: its root line jumps to its first call site.
  EXPECT_EQ(text(b.model, b.whole({db}, true), s), lines({
                                                       "src/one.pli:6: DBREAD",
                                                       "src/one.pli:6: ├── MAIN1",
                                                       "src/two.pli:7: └── Util",
                                                       "src/one.pli:3:     ├── MAIN1(+1)",
                                                       "src/two.pli:2:     └── MAIN2",
                                                   }));
}

TEST(TextViewTest, OnlyThePartIsDrawn) {
  // A hidden call site and a node left out of the part draw no line.
  Example e;
  Part p = e.b.whole();
  // Hidden call sites are left out before repeats are counted, so PRINTX loses its "(+1)" as well.
  p.call_shown[2] = false;       // the second CALL PRINTX
  // A call site needs both of its ends shown. Hiding INIT drops the call from TOP and the one to
  // SETUP, so SETUP is no longer reached although it is still shown itself.
  p.node_shown[e.init] = false;  // and INIT with its call
  EXPECT_EQ(text(e.b.model, p), lines({
                                    "TOP",
                                    "├── PRINTX (external)",
                                    "└── ENDJOB",
                                    "    └── CLOSEALL (external)",
                                }));
}

TEST(TextViewTest, RepeatCountHasNoCap) {
  ModelBuilder b;
  const int s = b.source("S.pli");
  const int a = b.procedure("A", s, 1);
  const int x = b.external("X");
  // The first of the thousand calls makes the branch and the other 999 are counted on it.
  for (int i = 0; i < 1000; ++i) b.call(a, x, s, 2 + i);
  EXPECT_EQ(text(b.model, b.whole({a})), lines({"A", "└── X(+999) (external)"}));
}

// P0 .. Pn: every Pi calls Ai and Bi, and both of them call Pi+1, so the full tree below P0 has
// about 2^(n+2) lines.
ModelBuilder diamonds(int n) {
  // Joins the letter and the number: name('P', 3) is "P3".
  const auto name = [](char letter, int i) {
    return std::string(1, letter).append(std::to_string(i));
  };
  ModelBuilder b;
  const int s = b.source("D.pli");
  std::vector<int> p;
  // All n + 1 of them are made before the calls, because round i below needs p[i + 1]. Each takes
  // three lines, its heading and two calls: P1 has its heading at 4 and its calls at 5 and 6.
  for (int i = 0; i <= n; ++i) p.push_back(b.procedure(name('P', i), s, 1 + 3 * i));
  for (int i = 0; i < n; ++i) {
    const int ai = b.procedure(name('A', i), s, 1000 + i);
    const int bi = b.procedure(name('B', i), s, 2000 + i);
    b.call(p[i], ai, s, 2 + 3 * i);
    b.call(p[i], bi, s, 3 + 3 * i);
    b.call(ai, p[i + 1], s, 1000 + i);
    b.call(bi, p[i + 1], s, 2000 + i);
  }
  b.model.roots = {p[0]};
  return b;
}

// Counts the LFs, which equals the number of lines because the view ends every line with one.
std::size_t count_lines(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST(TextViewTest, BriefDrawsEachSubtreeOnce) {
  TextSettings brief;
  brief.brief = true;
  // P2 calls nothing, so it is never noted as drawn and appears twice without "[see above]". P1
  // has branches and is referred to the second time.
  const ModelBuilder small = diamonds(2);
  // A subtree is not drawn twice; a procedure that calls nothing is no subtree.
  EXPECT_EQ(text(small.model, small.whole(), brief), lines({
                                                         "P0",
                                                         "├── A0",
                                                         "│   └── P1",
                                                         "│       ├── A1",
                                                         "│       │   └── P2",
                                                         "│       └── B1",
                                                         "│           └── P2",
                                                         "└── B0",
                                                         "    └── P1 [see above]",
                                                     }));
  // Thirty diamonds: a full tree of about 2^32 lines, a brief one of four lines a diamond.
  const ModelBuilder big = diamonds(30);
  // Below each Pi come Ai, Pi+1, Bi and Pi+1 once more, the last one only referred to or a leaf;
  // the 1 is the root P0. Two diamonds give 4 * 2 + 1 = 9 lines, as drawn above.
  EXPECT_EQ(count_lines(text(big.model, big.whole(), brief)), 4u * 30 + 1);
  TextSettings depth;
  depth.depth = 6;
  // Without brief only the depth bounds the walk. The terms are the root and levels 1 to 6: each
  // level of A and B doubles the lines, and the level of P below it keeps the number.
  EXPECT_EQ(count_lines(text(big.model, big.whole(), depth)), 1u + 2 + 2 + 4 + 4 + 8 + 8);
  // Under a depth as well, a subtree drawn above is referred to.
  brief.depth = 3;
  // A1 and B1 sit at level 3 and are cut without a marker, since nothing below them was drawn. The
  // second P1 is at level 2 and its branches were drawn, so it is referred to.
  EXPECT_EQ(text(small.model, small.whole(), brief), lines({
                                                         "P0",
                                                         "├── A0",
                                                         "│   └── P1",
                                                         "│       ├── A1",
                                                         "│       └── B1",
                                                         "└── B0",
                                                         "    └── P1 [see above]",
                                                     }));
  // Also where the depth would stop the subtree anyway.
  ModelBuilder b;
  const int s = b.source("S.pli");
  const int a = b.procedure("A", s, 1);
  const int bb = b.procedure("B", s, 5);
  const int c = b.procedure("C", s, 8);
  const int x = b.external("X");
  // C has to be called before B: it is then expanded at level 1, and its second line at level 2 is
  // one the depth of 2 would not expand in any case.
  b.call(a, c, s, 2);
  b.call(a, bb, s, 3);
  b.call(bb, c, s, 6);
  b.call(c, x, s, 9);
  brief.depth = 2;
  EXPECT_EQ(text(b.model, b.whole({a}), brief), lines({
                                                    "A",
                                                    "├── C",
                                                    "│   └── X (external)",
                                                    "└── B",
                                                    "    └── C [see above]",
                                                }));

  // A leaf drawn as a root before is drawn again as a leaf, and recursion is marked as
  // recursion only.
  ModelBuilder r;
  const int rs = r.source("R.pli");
  const int ra = r.procedure("A", rs, 1);
  const int rb = r.procedure("B", rs, 2);
  const int rx = r.procedure("X", rs, 3);
  // A calls itself, and A and B call each other, so each is already noted as drawn when it comes
  // up again on its own path. Recursion is tested first, which keeps "[see above]" off those
  // lines.
  r.call(ra, ra, rs, 1);
  r.call(ra, rb, rs, 1);
  r.call(rb, ra, rs, 2);
  r.call(rb, rx, rs, 2);
  brief.depth = -1;
  // Both roots are drawn in one run and share the record of drawn nodes. X has no branches, so
  // drawing it as a root leaves no record and it appears below B without a marker.
  EXPECT_EQ(text(r.model, r.whole({rx, rb}), brief), lines({
                                                         "X",
                                                         "",
                                                         "B",
                                                         "├── A",
                                                         "│   ├── A (recursive)",
                                                         "│   └── B (recursive)",
                                                         "└── X",
                                                     }));
  // A new call starts with an empty record, so B is expanded here although the run before drew it.
  EXPECT_EQ(text(r.model, r.whole({ra}), brief), lines({
                                                     "A",
                                                     "├── A (recursive)",
                                                     "└── B",
                                                     "    ├── A (recursive)",
                                                     "    └── X",
                                                 }));
}

TEST(TextViewTest, WriteFailureIsReported) {
  const ModelBuilder big = diamonds(12);
  // The view hands over pieces of at least 64 KiB until the final flush. Limits 0 and 5 make the
  // first piece fail; 100000 lets it through and fails a later one, so an error after a successful
  // write must be reported too.
  for (std::size_t limit : {std::size_t{0}, std::size_t{5}, std::size_t{100000}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    MemorySink sink(limit);
    EXPECT_FALSE(write_text(big.model, big.whole(), {}, sink));
  }
}

TEST(TextViewTest, ShiftJisDrawsAsTheReportForm) {
  // The report form's tree of the same calls, from its report file without the heading line.
  zekra::testing::Fixture f({{"TOP", "", 1},
                             {"TOP", "INIT", 2},
                             {"TOP", "PRINTX", 3},
                             {"TOP", "PRINTX", 4},
                             {"TOP", "ENDJOB", 5},
                             {"INIT", "", 9},
                             {"INIT", "SETUP", 10},
                             {"ENDJOB", "", 14},
                             {"ENDJOB", "CLOSEALL", 15},
                             {"SETUP", "", 20},
                             {"PRINTX", "", 21},
                             {"CLOSEALL", "", 22}});
  // An ASSERT, since everything below reads the bytes this writes.
  ASSERT_TRUE(f.write("PROG1.PLI", '0'));
  // Drops the first line. Were there no LF at all, npos + 1 wraps to 0 and the whole text would be
  // kept.
  std::string report = f.file.bytes.substr(f.file.bytes.find('\n') + 1);
  std::string expected;
  // The view ends its lines with LF alone, so the report's CRs are left out before comparing.
  for (char c : report)
    if (c != '\r') expected += c;

  // The fixture gives SETUP, PRINTX and CLOSEALL entries of their own, so they must be procedures
  // here; as external names they would carry " (external)" and not match.
  Example e(true);
  TextSettings s;
  s.encoding = Encoding::kShiftJis;
  EXPECT_EQ(text(e.b.model, e.b.whole(), s), expected);
  // The report's tree is also checked against a tree written out by hand, so the comparison above
  // can't pass on two equally wrong or empty texts. The five blanks before CLOSEALL are one whole
  // column, as wide as the two-byte stroke and three blanks before SETUP.
  EXPECT_EQ(expected, zekra::testing::sj(lines({"TOP", "{~INIT", "!   `~SETUP", "{~PRINTX(+1)",
                                                "`~ENDJOB", "     `~CLOSEALL"})));
}

}  // namespace
}  // namespace zekra::program
