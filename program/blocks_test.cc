// Tests of the uses a source keeps: references of names no block declares, kept per name,
// and those a declaration elsewhere in the source may cover, through link_program.
#include "program/blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/program_test_util.h"

namespace zekra::program {
namespace {

using testing::calls_of;
using testing::link_one;
using testing::link_sources;

// A second source that holds the outer procedure F, so that references to F are call sites.
const testing::File kF = {"F.pli", "F: PROC; END;\n"};

TEST(SourceUses, ReferencesOfOneNameFarApart) {
  // The uses between two references of F, and the lines, take one to four bytes to write.
  struct Case {
    int uses_between;   // other references between those of F
    bool line_per_use;  // each on a line of its own
  };
  for (const Case& c :
       std::initializer_list<Case>{{0, false}, {70, true}, {9000, true}, {1100000, false}}) {
    std::string text = "A: PROC;\nX = F(1);\n";
    for (int k = 0; k < c.uses_between; ++k) text += c.line_per_use ? "Y=Z;\n" : "Y=Z;";
    text += "\nX = F(2) + F(3);\nEND;\n";
    const int last = 4 + (c.line_per_use ? c.uses_between : 0);
    const std::string at = " A>F@" + std::to_string(last) + "f";
    std::string want = "A>F@2f";
    want += at;
    want += at;
    EXPECT_EQ(calls_of(link_sources({{"A.pli", text}, kF})), want) << c.uses_between;
  }
}

TEST(SourceUses, ReferencesOfNamesDeclaredElsewhere) {
  struct Case {
    const char* source;
    const char* calls;
  };
  for (const Case& c : std::initializer_list<Case>{
           // F is a variable in B only: the references in A and after B still call F.
           {"A: PROC;\nX = F(1);\nB: PROC;\nDCL F FIXED;\nY = F(2);\nEND;\nZ = F(3);\nEND;\n",
            "A>F@2f A>F@7f"},
           // Declared after the reference, in the same block: a variable throughout.
           {"A: PROC;\nX = F(1);\nDCL F FIXED;\nEND;\nB: PROC;\nY = F(2);\nEND;\n", "B>F@6f"},
           // A variable of a BEGIN block covers the procedure inside it, not what follows.
           {"A: PROC;\nBEGIN;\nDCL F FIXED;\nC: PROC;\nY = F(1);\nEND;\nEND;\nZ = F(2);\nEND;\n",
            "A>F@8f"},
           // Two spellings of one name, declared in the other procedure only.
           {"A: PROC;\nX = f(1) + F(2);\nEND;\nB: PROC;\nDCL f FIXED;\nY = F(3);\nEND;\n",
            "A>F@2f A>F@2f"},
       })
    EXPECT_EQ(calls_of(link_sources({{"A.pli", c.source}, kF})), c.calls) << c.source;
}

TEST(SourceUses, ReferencesKeptAroundDeclarations) {
  // F is a variable in B (and in the BEGIN block inside it) only; the references elsewhere
  // stay function references, many of them so that they fill several chunks of the chain,
  // moved up over those in B.
  std::string text = "A: PROC;\n";
  std::string want;
  int line = 1;
  auto refs = [&](const char* caller, int n, bool kept) {
    for (int k = 0; k < n; ++k) {
      text += "X = F(1);\n";
      ++line;
      if (!kept) continue;
      if (!want.empty()) want += ' ';
      want += std::string(caller) + ">F@" + std::to_string(line) + "f";
    }
  };
  refs("A", 9, true);
  text += "B: PROC;\nDCL F FIXED;\n";
  line += 2;
  refs("B", 20, false);
  text += "BEGIN;\n";
  ++line;
  refs("B", 3, false);
  text += "END;\nEND;\n";
  line += 2;
  refs("A", 30, true);
  text += "D: PROC;\n";
  ++line;
  refs("D", 4, true);
  text += "END;\n";
  ++line;
  refs("A", 7, true);
  text += "END;\n";
  EXPECT_EQ(calls_of(link_sources({{"A.pli", text}, kF})), want);
}

TEST(SourceUses, NothingLeftForTheNextSource) {
  // Sources read one after another on one thread, names of the same numbers in each: what
  // the first one declares must not cover anything in the next.
  struct Case {
    const char* what;
    std::vector<testing::File> files;
    const char* calls;
  };
  const Case cases[] = {
      {"an outer procedure F, then F declared ENTRY outside any procedure",
       {{"A.pli", "F: PROC;\nEND;\n"}, {"B.pli", "DCL F ENTRY;\nB: PROC;\nCALL F;\nEND;\n"}},
       "B>F#1@3"},
      {"a variable G in a procedure, then G called and referenced in a procedure",
       {{"A.pli", "F: PROC;\nDCL G FIXED;\nEND;\n"},
        {"B.pli", "P: PROC;\nCALL G;\nX = G(1);\nDCL Y FIXED;\nEND;\n"},
        {"C.pli", "G: PROC;\nEND;\n"}},
       "P>G#1@2 P>G#1@3f"},
      {"a name called, then other names called",
       {{"A.pli", "F: PROC;\nDCL G FIXED;\nCALL H;\nEND;\n"},
        {"B.pli", "DCL F ENTRY;\nB: PROC;\nX = G(1);\nCALL F;\nEND;\n"},
        {"C.pli", "G: PROC;\nEND;\n"}},
       "F>H@3 B>G#1@3f B>F#1@4"},
  };
  for (const Case& c : cases) {
    const Model m = link_sources(c.files);
    EXPECT_EQ(calls_of(m), c.calls) << c.what;
    // A call of the outer procedure G, not of an external name G.
    EXPECT_EQ(testing::nodes_of(m).find("G?"), std::string::npos) << c.what;
  }
}

TEST(SourceUses, NamesOfEveryLength) {
  // The names a source calls are copied out in pieces that depend on their length.
  std::string text = "A: PROC;\n";
  std::string want;
  for (int n = 1; n <= 40; ++n) {
    std::string name;
    for (int k = 0; k < n; ++k) name += static_cast<char>('A' + (n + k) % 26);
    text += "CALL " + name + ";\n";
    if (!want.empty()) want += ' ';
    want += "A>" + name + "@" + std::to_string(n + 1);
  }
  text += "END;\n";
  EXPECT_EQ(calls_of(link_one(text)), want);
}

}  // namespace
}  // namespace zekra::program
