// Tests of linking: the program's outer names across sources, names declared ENTRY,
// external names, hidden names, order and roots, realistic programs and hostile input.
#include "program/linker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program/names.h"
#include "program/program_test_util.h"

namespace zekra::program {
namespace {

using testing::calls_of;
using testing::diags_of;
using testing::File;
using testing::link_sources;
using testing::nodes_of;
using testing::roots_of;

struct Case {
  std::vector<File> files;
  std::vector<std::string> hide;
  const char* nodes;
  const char* calls;
  const char* roots;
  const char* diags;
};

void check_all(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    std::vector<Diagnostic> d;
    const Model m = link_sources(c.files, &d, c.hide);
    const std::string what = c.files.front().second;
    EXPECT_EQ(nodes_of(m), c.nodes) << what;
    EXPECT_EQ(calls_of(m), c.calls) << what;
    EXPECT_EQ(roots_of(m), c.roots) << what;
    EXPECT_EQ(diags_of(d), c.diags) << what;
  }
}

TEST(Link, OuterNamesAcrossSources) {
  check_all({
      // Calls and function references reach outer procedures and entry names of other sources.
      {{{"a.pli", "A: PROC; CALL B; X = C(1); CALL E; END;"},
        {"b.pli", "B: PROC; E: ENTRY; END; C: PROC; END;"}},
       {},
       "A@1 B#1@1[E] C#1@1",
       "A>B@1 A>C@1f A>B@1",
       "A",
       ""},
      // Nested procedures are no program names; an undeclared function name stays an array.
      {{{"a.pli", "A: PROC; CALL N; X = N(1); END;"}, {"b.pli", "B: PROC; N: PROC; END; END;"}},
       {},
       "A@1 B#1@1 N#1@1^B N?",
       "A>N@1",
       "A B N",
       ""},
      // Two sources define one outer name: the first counts, and both places are named; a
      // source's own outer procedures still come first for it.
      {{{"src/a.pli", "PAY: PROC; END;"},
        {"src/b.pli", "X: PROC; CALL PAY; END;\npay: PROC; END;"},
        {"src/c.pli", "Y: PROC; CALL Pay; END;"}},
       {},
       "PAY@1 X#1@1 pay#1@2 Y#2@1",
       "X>pay#1@1 Y>PAY#2@1",
       "X Y",
       "1:2: pay is also defined at src/a.pli:1; that one counts"},
      // Within one source the first heading counts, with no warning.
      {{{"a.pli", "A: PROC; END; A: PROC; END; CALL A;"}},
       {},
       "MAIN@1~ A@1 A@1",
       "MAIN>A@1",
       "MAIN A",
       ""},
      // The implicit MAIN of two sources are no duplicates, and CALL MAIN reaches neither.
      {{{"a.pli", "CALL X;"}, {"b.pli", "CALL MAIN;"}},
       {},
       "MAIN@1~ MAIN#1@1~ X? MAIN?",
       "MAIN>X@1 MAIN>MAIN#1@1",
       "MAIN MAIN",
       ""},
  });
}

// A call reaches the procedure of its name written in the other case, whatever the name's
// length (its last bytes are looked up a different way for each length below eight and
// for the bytes past each eighth).
// A procedure's first statement may use another source's procedure: the use is the
// procedure's, not an implicit MAIN's. And every use of a name from another source is a call
// site, however many there are.
TEST(Link, UsesOfAnotherSourcesProcedure) {
  check_all({
      {{{"a.pli", "T: PROC; END;"}, {"b.pli", "P: PROC; IF T(1) THEN X = 1; END;"}},
       {},
       "T@1 P#1@1",
       "P>T#1@1f",
       "P",
       ""},
  });
  for (int uses : {1, 255, 256, 257, 260, 264, 511, 512, 513}) {
    std::string b = "P: PROC;\n";
    for (int i = 0; i < uses; ++i) b += "X = F(" + std::to_string(i) + ");\n";
    b += "END;\n";
    const Model m = link_sources({{"a.pli", "F: PROC; END;"}, {"b.pli", b}});
    EXPECT_EQ(m.calls.size(), static_cast<std::size_t>(uses)) << uses;
    if (!m.calls.empty()) {
      EXPECT_EQ(m.calls.back().line, uses + 1) << uses;
    }
  }
}

TEST(Link, NamesOfEveryLengthInEitherCase) {
  const std::string letters = "aBcDeFgHiJkLmNoPqRsTuVwXyZ_$#@";
  for (std::size_t len = 1; len <= 20; ++len) {
    const std::string name = letters.substr(0, len);
    const std::string other = fold(name);
    // The name with its last byte changed is no outer name.
    std::string near = name;
    near.back() = fold_byte(near.back()) == 'Q' ? 'W' : 'Q';
    const Model m =
        link_sources({{"a.pli", "A0: PROC; CALL " + other + "; CALL " + near + "; END;"},
                      {"b.pli", name + ": PROC; END;"}});
    ASSERT_EQ(m.calls.size(), 2u) << name;
    EXPECT_EQ(m.nodes[static_cast<std::size_t>(m.calls[0].to)].kind, NodeKind::kProcedure) << name;
    EXPECT_EQ(m.nodes[static_cast<std::size_t>(m.calls[1].to)].kind, NodeKind::kExternal) << name;
  }
}

TEST(Link, NamesDeclaredEntry) {
  check_all({
      // ENTRY means the own source's outer procedure, hiding a nested one of that name ...
      {{{"a.pli",
         "A: PROC; C: PROC; DCL B ENTRY; CALL B; END; CALL C;\nB: PROC; END; END;\n"
         "B: PROC; END;"}},
       {},
       "A@1 C@1^A B@2^A B@3",
       "C>B@1 A>C@1",
       "A B",
       ""},
      // ... else the program's outer procedure, else an external name.
      {{{"a.pli",
         "A: PROC; C: PROC; DCL (B, Q) ENTRY; CALL B; CALL Q; X = Q(1); END;\n"
         "CALL C; B: PROC; END; END;"},
        {"b.pli", "B: PROC; END;"}},
       {},
       "A@1 C@1^A B@2^A B#1@1 Q?",
       "C>B@1 C>Q@1 C>Q@1f A>C@2",
       "A B",
       ""},
      // In the block of the procedure itself, the procedure wins over the entry name.
      {{{"a.pli", "A: PROC; DCL B ENTRY; CALL B;\nB: PROC; END; END;"}, {"b.pli", "B: PROC; END;"}},
       {},
       "A@1 B@2^A B#1@1",
       "A>B@1",
       "A B",
       ""},
      // An entry name wins over a variable of the same block, declared before it or after.
      {{{"a.pli",
         "P: PROC; DCL F ENTRY; DCL F FIXED; X = F(1);\n"
         "DCL G FIXED; DCL G ENTRY; Y = G(2); END;"}},
       {},
       "P@1 F? G?",
       "P>F@1f P>G@2f",
       "P",
       ""},
      // A procedure wins over a variable: an outer procedure inside a BEGIN stands in the
      // source's block, beside the source's own declarations.
      {{{"a.pli", "DCL A FIXED;\nBEGIN;\nA: PROC; END;\nEND;\nC: PROC; X = A(1); END;"}},
       {},
       "A@3 C@5",
       "C>A@5f",
       "C",
       ""},
      // A heading's further label is an entry name of its procedure, which wins too.
      {{{"a.pli", "DCL B FIXED;\nA: B: PROC; END;\nC: PROC; CALL B; X = B(1); END;"}},
       {},
       "A@2[B] C@3",
       "C>A@3 C>A@3f",
       "C",
       ""},
      // The parameters of an ENTRY statement are variables of its procedure.
      {{{"a.pli", "P: PROC;\nE: ENTRY(Q);\nX = Q(1);\nEND;\nQ: PROC; END;"}},
       {},
       "P@1[E] Q@5",
       "",
       "P Q",
       ""},
  });
  // Which B each call above reaches: the nested one is hidden by the declaration.
  const Model m = link_sources({{"a.pli",
                                 "A: PROC; C: PROC; DCL B ENTRY; CALL B; END;\n"
                                 "B: PROC; END; END;"},
                                {"b.pli", "B: PROC; END;"}});
  ASSERT_EQ(m.calls.size(), 1u);
  EXPECT_EQ(m.nodes[static_cast<std::size_t>(m.calls[0].to)].source, 1);
  const Model own = link_sources({{"a.pli", "A: PROC; DCL B ENTRY; CALL B;\nB: PROC; END; END;"}});
  ASSERT_EQ(own.calls.size(), 1u);
  EXPECT_EQ(own.calls[0].to, 1);
}

TEST(Link, ExternalNames) {
  check_all({
      // One node per folded name, written as at its first call site, in first-call order.
      {{{"a.pli", "A: PROC; CALL dbRead; CALL LOG; END;"}, {"b.pli", "B: PROC; CALL DBREAD; END;"}},
       {},
       "A@1 B#1@1 dbRead? LOG?",
       "A>dbRead@1 A>LOG@1 B>dbRead#1@1",
       "A B",
       ""},
  });
}

TEST(Link, HiddenNames) {
  const std::vector<File> files = {
      {"a.pli",
       "A: PROC; CALL B; CALL X; CALL Y;\nB: PROC; CALL Y; C: PROC; CALL X; END; END; END;"}};
  check_all({
      {files, {}, "A@1 B@2^A C@2^B X? Y?", "A>B@1 A>X@1 A>Y@1 B>Y@2 C>X@2", "A C", ""},
      // A hidden procedure goes with its calls; the one nested in it stays, re-parented.
      {files, {"b"}, "A@1 C@2^A X? Y?", "A>X@1 A>Y@1 C>X@2", "A C", ""},
      // An external left without a call site goes too; empty names are ignored.
      {files,
       {"", "A,B"},
       "A@1 B@2^A C@2^B X? Y?",
       "A>B@1 A>X@1 A>Y@1 B>Y@2 C>X@2",
       "A C",
       "-1:0: --hide: no procedure or external name A,B"},
      // A name the program does not hold is told once, in whatever case it is given.
      {files,
       {"A", "B", "Y", "nothing", "y", "NOTHING"},
       "C@2 X?",
       "C>X@2",
       "C",
       "-1:0: --hide: no procedure or external name nothing"},
      {files, {"X"}, "A@1 B@2^A C@2^B Y?", "A>B@1 A>Y@1 B>Y@2", "A C", ""},
      // The externals that stay follow their first call site that stays, spelt as there,
      // also when it is in a later source.
      {{{"a.pli", "A: PROC; CALL x2; CALL w; END;\nB: PROC; CALL X1;\n CALL X2; END;"},
        {"b.pli", "D: PROC; CALL W; END;"}},
       {"a"},
       "B@2 D#1@1 X1? X2? W?",
       "B>X1@2 B>X2@3 D>W#1@1",
       "B D",
       ""},
  });
}

TEST(Link, OrderAndRoots) {
  check_all({
      // Procedures in source order (implicit MAIN first), externals after; self-calls do
      // not make a procedure called.
      {{{"a.pli", "A: PROC; CALL A; CALL Z; END; CALL B;"}, {"b.pli", "B: PROC; CALL A; END;"}},
       {},
       "MAIN@1~ A@1 B#1@1 Z?",
       "A>A@1 A>Z@1 MAIN>B@1 B>A#1@1",
       "MAIN",
       ""},
      // A cycle that nothing outside calls still has a root: its first procedure.
      {{{"a.pli",
         "M: PROC OPTIONS(MAIN); CALL I; I: PROC; CALL M; END; END;\n"
         "P: PROC; CALL Q; END; Q: PROC; CALL P; END; R: PROC; END;"}},
       {},
       "M@1! I@1^M P@2 Q@2 R@2",
       "M>I@1 I>M@1 P>Q@2 Q>P@2",
       "M P R",
       ""},
      // A procedure that calls itself and a cycle is the one root: the cycle is called.
      {{{"a.pli", "X: PROC; CALL Y; END;\nY: PROC; CALL X; END;\nA: PROC; CALL A; CALL X; END;"}},
       {},
       "X@1 Y@2 A@3",
       "X>Y@1 Y>X@2 A>A@3 A>X@3",
       "A",
       ""},
  });
}

// Realistic programs in the styles maintainers keep.
TEST(Link, IbmFixedForm) {
  auto card = [](std::string text, int seq) {
    text.resize(72, ' ');
    char num[9];
    std::snprintf(num, sizeof num, "%08d", seq);
    return text + num + "\n";
  };
  std::string src;
  int seq = 100;
  for (const char* line : {"*PROCESS MARGINS(2,72) GONUMBER;",
                           " PAYROLL: PROCEDURE OPTIONS(MAIN);",
                           "   DCL DBREAD ENTRY(CHAR(8), FIXED BIN(31)) EXTERNAL;",
                           "   DCL (EOF, ERR) BIT(1) INIT('0'B);",
                           "   ON ENDFILE(EMPFILE) EOF = '1'B;",
                           "   ON ERROR SNAP BEGIN;",
                           "     CALL LOGERR('PAYROLL');",
                           "   END;",
                           "   CALL INIT;",
                           "   DO WHILE (^EOF);",
                           "     CALL DBREAD(EMPREC, RC);",
                           "     IF RC = 0 THEN CALL CALCPAY; ELSE CALL LOGERR('READ');",
                           "     NET = GROSS - TAXOF(GROSS);",
                           "   END;",
                           "0  INIT: PROC;",
                           "     OPEN FILE(EMPFILE);",
                           "   END INIT;",
                           "   CALCPAY: PROC;",
                           "     GROSS = HOURS * RATE;",
                           "   END CALCPAY;",
                           "   TAXOF: PROC(AMT) RETURNS(FIXED DEC(9,2));",
                           "     DCL AMT FIXED DEC(9,2);",
                           "     RETURN(AMT * 0.2);",
                           "   END TAXOF;",
                           " END PAYROLL;"}) {
    src += card(line, seq);
    seq += 100;
  }
  std::vector<Diagnostic> d;
  const Model m = link_sources({{"PAYROLL.PLI", src}}, &d);
  EXPECT_EQ(m.sources[0].margins.left, 2);
  EXPECT_EQ(m.sources[0].margins.right, 72);
  EXPECT_EQ(nodes_of(m),
            "PAYROLL@2! INIT@15^PAYROLL CALCPAY@18^PAYROLL TAXOF@21^PAYROLL "
            "LOGERR? DBREAD?");
  EXPECT_EQ(calls_of(m),
            "PAYROLL>LOGERR@7 PAYROLL>INIT@9 PAYROLL>DBREAD@11 PAYROLL>CALCPAY@12 "
            "PAYROLL>LOGERR@12 PAYROLL>TAXOF@13f");
  EXPECT_EQ(roots_of(m), "PAYROLL");
  EXPECT_EQ(diags_of(d), "");
}

TEST(Link, LowerCaseFreeForm) {
  const std::string src =
      "/* billing run */\n"
      "billing: proc options(main);\n"
      "  dcl acct$no fixed bin(31), total$amt fixed dec(11,2);\n"
      "  dcl get#rec entry returns(bit(1));\n"
      "  do while (get#rec(acct$no)); call post$line(acct$no); end;\n"
      "  if total$amt > 0 then call print@total; else; call close_all;\n"
      "  post$line: procedure(n);\n"
      "    dcl n fixed bin(31);\n"
      "    select (n);\n"
      "      when (0) return;\n"
      "      otherwise total$amt = total$amt + rate$of(n);\n"
      "    end;\n"
      "  end post$line;\n"
      "  rate$of: proc(n) returns(fixed dec(5,2)); dcl n fixed bin(31); return(1.5); end;\n"
      "end billing;\n";
  const Model m = link_sources({{"billing.pli", src}});
  EXPECT_EQ(nodes_of(m),
            "billing@2! post$line@7^billing rate$of@14^billing get#rec? "
            "print@total? close_all?");
  EXPECT_EQ(calls_of(m),
            "billing>get#rec@5f billing>post$line@5 billing>print@total@6 billing>close_all@6 "
            "post$line>rate$of@11f");
}

TEST(Link, PcStyleHeadingsInColumnOne) {
  const std::string src =
      "MAINPGM: PROC OPTIONS(MAIN);\n"
      "DCL I FIXED BIN;\n"
      "DO I = 1 TO 10; CALL STEP(I); END;\n"
      "CALL REPORT;\n"
      "STEP: PROC(N);\n"
      "DCL N FIXED BIN;\n"
      "IF N > 5 THEN CALL REPORT;\n"
      "END STEP;\n"
      "REPORT: PROC;\n"
      "PUT SKIP LIST('DONE');\n"
      "END REPORT;\n"
      "END MAINPGM;\n";
  const Model m = link_sources({{"MAINPGM.PLI", src}});
  EXPECT_EQ(m.sources[0].margins.left, 1);
  EXPECT_EQ(nodes_of(m), "MAINPGM@1! STEP@5^MAINPGM REPORT@9^MAINPGM");
  EXPECT_EQ(calls_of(m), "MAINPGM>STEP@3 MAINPGM>REPORT@4 STEP>REPORT@7");
}

TEST(Link, ProgramOverSeveralFilesWithPackage) {
  std::vector<Diagnostic> d;
  const Model m = link_sources(
      {{"src/main.pli",
        "Main: proc options(main);\n  call Db_Open;\n  call Report(Db_Count());\n"
        "  call Db_Close;\nend Main;\n"},
       {"src/db.pli",
        "db: package;\n  dcl handle pointer;\n  Db_Open: proc; call sys_open(handle); end;\n"
        "  Db_Close: proc; call sys_close(handle); end;\n"
        "  Db_Count: proc returns(fixed bin(31)); return(tally(handle)); end;\nend db;\n"},
       {"src/report.pli", "Report: proc(n);\n  dcl n fixed bin(31);\n  call Db_Close;\nend;\n"}},
      &d);
  EXPECT_EQ(nodes_of(m),
            "Main@1! Db_Open#1@3 Db_Close#1@4 Db_Count#1@5 Report#2@1 sys_open? sys_close?");
  EXPECT_EQ(calls_of(m),
            "Main>Db_Open@2 Main>Report@3 Main>Db_Count@3f Main>Db_Close@4 "
            "Db_Open>sys_open#1@3 Db_Close>sys_close#1@4 Report>Db_Close#2@3");
  EXPECT_EQ(roots_of(m), "Main");
  EXPECT_EQ(diags_of(d), "");
}

// The sources' own parts of linking may run in any order and side by side: the model and
// the diagnostics are those of linking one source after another.
TEST(Link, SourcesLinkedInAnyOrder) {
  const std::vector<std::vector<File>> programs = {
      // External names first called in a later source keep their first spelling and place;
      // an implicit MAIN in the middle source shifts the nodes after it.
      {{"a.pli", "A: PROC; CALL Ext_1; CALL B; X = C(1); END;"},
       {"b.pli", "CALL EXT_2; CALL ext_1;\nB: PROC; N: PROC; CALL EXT_2; END; END;"},
       {"c.pli", "C: PROC; CALL Ext_3; CALL ext_2; CALL N; END;\nA: PROC; END;"}},
      // Outer names and entry names across sources, duplicates reported in source order.
      {{"x.pli", "P: PROC; Q: ENTRY; CALL R; END; S: PROC; CALL q; END;"},
       {"y.pli", "R: PROC; CALL P; CALL T; END;\np: PROC; END;"},
       {"z.pli", "T: PROC; Y = R(2) + Q(3); CALL U; END; r: PROC; END;"}},
  };
  using Order = std::function<void(std::size_t, const std::function<void(std::size_t)>&)>;
  const std::vector<std::pair<const char*, Order>> orders = {
      {"backwards",
       [](std::size_t n, const std::function<void(std::size_t)>& task) {
         for (std::size_t i = n; i-- > 0;) task(i);
       }},
      {"side by side",
       [](std::size_t n, const std::function<void(std::size_t)>& task) {
         std::vector<std::thread> threads;
         for (std::size_t i = 0; i < n; ++i) threads.emplace_back(task, i);
         for (std::thread& t : threads) t.join();
       }},
  };
  const auto link = [](const std::vector<File>& files, const Order& order,
                       std::vector<Diagnostic>& d) {
    std::vector<Source> sources;
    std::vector<ParsedSource> parsed;
    for (const File& f : files) {
      parsed.push_back(read_source(f.second, {}, d));
      sources.push_back({f.first, parsed.back().margins});
    }
    return link_program(std::move(sources), std::move(parsed), {}, d, order);
  };
  for (const std::vector<File>& files : programs) {
    std::vector<Diagnostic> want_d;
    const Model want = link(files, {}, want_d);
    for (const auto& [how, order] : orders) {
      std::vector<Diagnostic> d;
      const Model m = link(files, order, d);
      EXPECT_EQ(nodes_of(m), nodes_of(want)) << how;
      EXPECT_EQ(calls_of(m), calls_of(want)) << how;
      EXPECT_EQ(roots_of(m), roots_of(want)) << how;
      EXPECT_EQ(diags_of(d), diags_of(want_d)) << how;
      for (std::size_t i = 0; i < m.nodes.size() && i < want.nodes.size(); ++i)
        EXPECT_EQ(m.nodes[i].parent, want.nodes[i].parent) << how << " node " << i;
    }
  }
}

// Hostile input: no crash, no deep recursion, no quadratic time.
TEST(Link, HostileInput) {
  std::string deep = "A: PROC;\n";
  for (int i = 0; i < 100000; ++i) {
    deep += "DO; L";
    deep += std::to_string(i);
    deep += ": BEGIN;\n";
  }
  deep += "CALL X;\n";
  for (int i = 0; i < 100000; ++i) {
    deep += "END L";
    deep += std::to_string(i % 7);
    deep += ";\n";
  }
  std::vector<Diagnostic> d;
  Model m = link_sources({{"deep.pli", deep}}, &d);
  EXPECT_EQ(calls_of(m), "A>X@100002");

  std::string ends = "A: PROC; CALL X;\n";
  for (int i = 0; i < 100000; ++i) ends += "END;\n";
  d.clear();
  m = link_sources({{"ends.pli", ends}}, &d);
  EXPECT_EQ(d.size(), 99999u);
  EXPECT_EQ(d.back().message, "END closes nothing");

  std::string nested = "A: PROC;\n";
  for (int i = 0; i < 100000; ++i) {
    nested += 'P';
    nested += std::to_string(i);
    nested += ": PROC; CALL X;\n";
  }
  m = link_sources({{"nested.pli", nested}});
  EXPECT_EQ(m.nodes.size(), 100002u);
  EXPECT_EQ(m.calls.size(), 100000u);
  EXPECT_EQ(m.roots.size(), 100001u);  // nothing calls the nested procedures

  const std::string name(10000, 'N');
  m = link_sources({{"name.pli", "A: PROC; CALL " + name + "; END;"}});
  EXPECT_EQ(m.nodes.back().name, name);

  std::string line = "A: PROC; X = '" + std::string(50 << 20, 'x') + "'; CALL Y; ";
  line += std::string(1 << 20, 'Z') + " = 1;";
  for (int i = 0; i < 100000; ++i) line += " CALL Q;";
  m = link_sources({{"line.pli", line}});
  EXPECT_EQ(m.calls.size(), 100001u);

  std::string binary;
  for (std::uint32_t i = 0; i < 1u << 20; ++i)
    binary.push_back(static_cast<char>((i * 7919u) >> 3));
  m = link_sources({{"bin.pli", binary}, {"open.pli", "A: PROC; /* CALL X;"}}, &d);
  EXPECT_EQ(m.sources.size(), 2u);
}

}  // namespace
}  // namespace zekra::program
