// Tests of reading a source: statements and their units, blocks and groups, entry names,
// declarations and lookup inside one source, through read_source and link_program.
#include "program/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "program/blocks.h"
#include "program/failing_allocation_test.h"
#include "program/lines.h"
#include "program/names.h"
#include "program/program_test_util.h"
#include "program/tokens.h"

namespace zekra::program {
namespace {

using testing::calls_of;
using testing::diags_of;
using testing::File;
using testing::link_one;
using testing::link_sources;
using testing::nodes_of;

struct Case {
  const char* source;  // one source
  const char* nodes;   // nodes_of the model
  const char* calls;   // calls_of the model
};

void check_all(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const Model m = link_one(c.source);
    EXPECT_EQ(nodes_of(m), c.nodes) << c.source;
    EXPECT_EQ(calls_of(m), c.calls) << c.source;
  }
}

TEST(ReadSource, UnitsOfStatements) {
  check_all({
      {"A: PROC; IF X THEN CALL B; ELSE CALL C; END;", "A@1 B? C?", "A>B@1 A>C@1"},
      {"A: PROC; IF X THEN DO; CALL B; END; ELSE DO; CALL C; END; CALL D; END;", "A@1 B? C? D?",
       "A>B@1 A>C@1 A>D@1"},
      {"A: PROC; ON ERROR SNAP BEGIN; CALL X; END; ON OVERFLOW, ZERODIVIDE CALL Y;\n"
       "ON ENDFILE(F) CALL Z; ON ERROR SYSTEM; CALL W; END;",
       "A@1 X? Y? Z? W?", "A>X@1 A>Y@1 A>Z@2 A>W@2"},
      {"A: PROC; SELECT (K); WHEN (1, 2) CALL X; OTHERWISE CALL Y; END; CALL Z; END;",
       "A@1 X? Y? Z?", "A>X@1 A>Y@1 A>Z@1"},
      {"A: PROC; SELECT; WHEN (K) CALL X; OTHER CALL Y; END; END;", "A@1 X? Y?", "A>X@1 A>Y@1"},
      // Labels, subscripted labels and condition prefixes in front of any unit.
      {"A: PROC; L1: L2: CALL X; (SUBRG): CALL Y; L(3): CALL Z; IF K THEN M: CALL W; END;",
       "A@1 X? Y? Z? W?", "A>X@1 A>Y@1 A>Z@1 A>W@1"},
      // PL/I reserves no words: assignments to variables named like keywords.
      {"A: PROC;\nEND = 0; CALL = 1; end(i) = j; IF (K) = 1 THEN CALL X;\nEND;", "A@1 X?", "A>X@2"},
      // Nor does a qualified name begin a keyword, but a number after '.' may follow IF.
      {"A: PROC; DCL 1 ENTRY, 2 C, 1 BEGIN, 2 T;\nENTRY.C = F(ENTRY.C); BEGIN.T = 0; END;\n"
       "F: PROC; END; IF .5 = X THEN CALL Y;",
       "MAIN@1~ A@1 F@3 Y?", "A>F@2f MAIN>Y@3"},
      {"A: PROC; DO I = 1 TO 10; CALL X; END; DO WHILE (K); END; CALL Y; END;", "A@1 X? Y?",
       "A>X@1 A>Y@1"},
      // CALL without a name, and names that are not CALL's.
      {"A: PROC; CALL; CALL (X); CALL 1X; END;", "A@1", ""},
      // An IF whose condition leaves a parenthesis open has no unit (its THEN is inside), and
      // does not carry the parenthesis into the next one.
      {"P: PROC;\n IF A(B THEN CALL X;\n IF C THEN CALL Y;\nEND;", "P@1 Y?", "P>Y@3"},
  });
}

TEST(ReadSource, PreprocessorStatements) {
  check_all({
      {"%DCL X CHAR; %INCLUDE FOO; A: PROC; %IF X %THEN %DO; CALL Y; %END; END;", "A@1 Y?",
       "A>Y@1"},
      {"A: PROC; %P: PROC(X); CALL Q; END; RETURN(X); %END; CALL R; END;", "A@1 R?", "A>R@1"},
      {"A: PROC; %P: PROCEDURE; CALL Q; % END; CALL R; END;", "A@1 R?", "A>R@1"},
  });
}

TEST(ReadSource, BlocksAndGroups) {
  check_all({
      // A statement belongs to the innermost open procedure, and END gives it back.
      {"A: PROC; B: PROC; CALL X; END; CALL Y; END;", "A@1 B@1^A X? Y?", "B>X@1 A>Y@1"},
      // END NAME closes everything up to the block carrying the label.
      {"A: PROC; B: PROC; DO; CALL X; END B; CALL Y; END A; CALL Z;", "MAIN@1~ A@1 B@1^A X? Y? Z?",
       "B>X@1 A>Y@1 MAIN>Z@1"},
      {"A: PROC; L: DO; B: PROC; END L; CALL X; END;", "A@1 B@1^A X?", "A>X@1"},
      // Procedures in BEGIN blocks inside a procedure have that procedure as parent and
      // are declared in the BEGIN block only.
      {"A: PROC; BEGIN; B: PROC; CALL X; END; CALL B; END; CALL B; END;", "A@1 B@1^A X? B?",
       "B>X@1 A>B@1 A>B@1"},
      // Everything still open is closed at the end, without a warning.
      {"A: PROC; B: PROC; CALL X;", "A@1 B@1^A X?", "B>X@1"},
      // A package holds outer procedures.
      {"PK: PACKAGE; A: PROC; CALL B; END; B: PROC; END; END PK;", "A@1 B@1", "A>B@1"},
      {"A: PROC OPTIONS(MAIN, REENTRANT); END; B: PROC RETURNS(FIXED) OPTIONS(REENTRANT);",
       "A@1! B@1", ""},
      // The implicit MAIN: created by the first call site outside procedures, first of all.
      {"CALL X;\nA: PROC; END;\nCALL A;", "MAIN@1~ A@2 X?", "MAIN>X@1 MAIN>A@3"},
      {"BEGIN; A: PROC; END; CALL A; END;", "MAIN@1~ A@1", "MAIN>A@1"},
      {"DCL X FIXED; A: PROC; END;", "A@1", ""},
      {"A: PROC; END; CALL MAIN;", "MAIN@1~ A@1 MAIN?", "MAIN>MAIN@1"},
  });
}

TEST(ReadSource, EntryNames) {
  check_all({
      {"A: B: PROC; CALL C; E1: ENTRY(X); END;\nD: PROC; CALL B; CALL E1; X = E1(1); END;",
       "A@1[B,E1] D@2 C?", "A>C@1 D>A@2 D>A@2 D>A@2f"},
      // ENTRY belongs to the innermost procedure; outside every procedure it is passed over.
      {"E0: ENTRY; A: PROC; N: PROC; E2: ENTRY; END; END; CALL E2; CALL E0;",
       "MAIN@1~ A@1 N@1^A[E2] E2? E0?", "MAIN>E2@1 MAIN>E0@1"},
  });
}

TEST(ReadSource, FunctionReferences) {
  check_all({
      // A name that means a procedure or an entry name; undeclared names are arrays.
      {"A: PROC; X = F(1) + G; Y = H(2); F: PROC RETURNS(FIXED); END; G: PROC; END; END;",
       "A@1 F@1^A G@1^A", "A>F@1f A>G@1f"},
      {"A: PROC; X = F(1); DCL F ENTRY; END;", "A@1 F?", "A>F@1f"},
      // Names that are never function references.
      {"A: PROC; GO TO F; GOTO F; F: X = 1; S.F = 1; P->F = 2; CALL F(F); IF F THEN;\n"
       "ON CONDITION(F) CALL F; F: PROC; END; END F;",
       "A@1 F@2^A", "A>F@1 A>F@1f A>F@1f A>F@2"},
      {"A: PROC; DCL X FIXED INIT(F(1)); F: PROC; END; END;", "A@1 F@1^A", ""},
      {"A: PROC(F); CALL F; X = F(1); END; F: PROC; END;", "A@1 F@1 F?", "A>F@1"},
      {"A: PROC; DO I = 1 TO F(N); END; BEGIN; X = 0; END; END; F: PROC; END;", "A@1 F@1",
       "A>F@1f"},
  });
}

TEST(ReadSource, Declarations) {
  check_all({
      // Names fold over their whole length: the variable hides the procedure.
      {"P: PROC; DCL ABCDEFGHIJKLMNOPQz FIXED; X = ABCDEFGHIJKLMNOPQZ(1); END;\n"
       "ABCDEFGHIJKLMNOPQZ: PROC; END;",
       "P@1 ABCDEFGHIJKLMNOPQZ@2", ""},
      // Lists share their attributes; ENTRY inside parentheses does not count.
      {"A: PROC; DCL (P, Q) ENTRY, R FIXED, K CHAR(8) INIT(ENTRY); X = P + Q + R + K; END;",
       "A@1 P? Q?", "A>P@1f A>Q@1f"},
      {"A: PROC; DECLARE ((P, Q) ENTRY, R) EXTERNAL; X = P + Q + R; END;", "A@1 P? Q?",
       "A>P@1f A>Q@1f"},
      // Structure members are passed over.
      {"A: PROC; DCL 1 S, 2 F ENTRY, 2 G; DCL 1 T ENTRY; X = F(1) + T; END;", "A@1 T?", "A>T@1f"},
      // Inner declarations hide outer procedures: a variable called is an external name.
      {"A: PROC; CALL B; C: PROC; DCL B FIXED; CALL B; Y = B(2); END; B: PROC; END; END;",
       "A@1 C@1^A B@1^A B?", "A>B@1 C>B@1"},
      // Procedure over entry name over variable in one block, wherever they stand.
      {"A: PROC; DCL B FIXED; DCL B ENTRY; X = B(1); B: PROC; END; END;", "A@1 B@1^A", "A>B@1f"},
      {"A: PROC; DCL B FIXED; DCL B ENTRY; X = B(1); END;", "A@1 B?", "A>B@1f"},
      // One name declared in blocks side by side and inside each other, used in each and in
      // the blocks around them as they close again: each use means the innermost around it.
      {"A: PROC; X = F(1);\n"
       " B: PROC; DCL F FIXED; X = F(2);\n"
       "  C: PROC; DCL F ENTRY; X = F(3); END C;\n"
       "  X = F(4); END B;\n"
       " X = F(5);\n"
       " D: BEGIN; DCL F FIXED; X = F(6);\n"
       "  E: PROC; X = F(7); G: PROC; DCL F ENTRY; X = F(8); END G; X = F(9); END E;\n"
       " END D;\n"
       " X = F(10); END A;\n"
       "F: PROC(P); END;",
       "A@1 B@2^A C@3^B E@7^A G@7^E F@10", "A>F@1f C>F@3f A>F@5f G>F@7f A>F@9f"},
  });
}

TEST(ReadSource, FirstOfTwoHeadingsCounts) {
  const Model m = link_one("A: PROC; CALL B;\nB: PROC; END;\nB: PROC; END; END;");
  EXPECT_EQ(nodes_of(m), "A@1 B@2^A B@3^A");
  ASSERT_EQ(m.calls.size(), 1u);
  EXPECT_EQ(m.calls[0].to, 1);
}

TEST(ReadSource, CaseAndSpelling) {
  check_all({
      {"Billing: proc options(main);\n call Read_Rec; Call read_rec; CALL billing;\nend billing;",
       "Billing@1! Read_Rec?", "Billing>Read_Rec@2 Billing>Read_Rec@2 Billing>Billing@2"},
      {"a: Procedure;\n  x = Calc$Tax(1);\n  calc$tax: proc; end;\nEnd A;", "a@1 calc$tax@3^a",
       "a>calc$tax@2f"},
  });
}

TEST(ReadSource, Diagnostics) {
  struct DiagCase {
    const char* source;
    const char* diags;
  };
  for (const DiagCase& c : std::initializer_list<DiagCase>{
           {"A: PROC; END;\nEND;", "0:2: END closes nothing"},
           {"A: PROC; DO;\nEND FOO; CALL X; END;", "0:2: END names no open block: FOO"},
           {"A: PROC; END A; END A;", "0:1: END closes nothing"},
           {"\n PROC OPTIONS(MAIN); END;", "0:2: procedure without a name: called MAIN"},
           {"A: PROC;\n/* open\nCALL X;", "0:2: unterminated comment"},
           {"A: PROC;\nX = 'open\nCALL X;", "0:2: unterminated string"},
           {"A: PROC; B: PROC; CALL X;", ""},
       }) {
    std::vector<Diagnostic> d;
    link_one(c.source, &d);
    EXPECT_EQ(diags_of(d), c.diags) << c.source;
  }
  const Model m = link_one(" PROC; CALL X; END;");
  EXPECT_EQ(nodes_of(m), "MAIN@1 X?");
}

TEST(ReadSource, Tokens) {
  check_all({
      // Comments do not nest; strings hold doubled quotes and take suffix letters.
      {"A: PROC; /* a /* b */ CALL X; /* CALL Q; */ END;", "A@1 X?", "A>X@1"},
      {"A: PROC; X = 'it''s; CALL Y;'; S = \"say \"\"CALL W;\"\"\"; B = '1'B; CALL Z; END;",
       "A@1 Z?", "A>Z@1"},
      {"A: PROC; X = 'C1'XCALL Y; CALL Z; END;", "A@1 Z?", "A>Z@1"},
      {"B: PROC; END; P: PROC; X = '1'B; Y = \"C1\"B(2); END;", "B@1 P@1", ""},
      // Only letters and digits join a string; '_', '$', '#' and '@' begin a name after it.
      {"A: PROC; Y = 'A'#F(1) + 'B'_G(2) + 'C'$H; #F: PROC; END; _G: PROC; END; $H: PROC; END; "
       "END;",
       "A@1 #F@1^A _G@1^A $H@1^A", "A>#F@1f A>_G@1f A>$H@1f"},
      // Names with $ # @ _; numbers begin with a digit; ASCII letters fold.
      {"A: PROC; CALL $A#@_1; CALL 9X; CALL x_1; CALL X_1; END;", "A@1 $A#@_1? x_1?",
       "A>$A#@_1@1 A>x_1@1 A>x_1@1"},
      // A number takes letters, digits, '_' and '.'; '$', '#' and '@' begin a name after it.
      {"A: PROC; X = 2#F(1) + 3@G + 4$H + 5_I.J; #F: PROC; END; @G: PROC; END; $H: PROC; END; "
       "I: PROC; END; END;",
       "A@1 #F@1^A @G@1^A $H@1^A I@1^A", "A>#F@1f A>@G@1f A>$H@1f"},
      // A number may end in '.': what follows it does not stand after a qualifying '.'.
      {"P: PROC; X = 1.$F(2); Y = 2.#G; END; $F: PROC; END; #G: PROC; END;", "P@1 $F@1 #G@1",
       "P>$F@1f P>#G@1f"},
      // A line end separates tokens, also "/*", "*/" and doubled quotes.
      {"A: PROC;\nCA\nLL X;\nCALL Y; X = '1'\n'2'; /\n*; CALL Z; END;", "A@1 Y? Z?", "A>Y@4 A>Z@6"},
      {"A: PROC; /* one\n*\n/ CALL Q; */ CALL Y; END;", "A@1 Y?", "A>Y@3"},
      // Control bytes and bytes of 0x80 and above separate tokens.
      {std::string("A: PROC; CALL\tX; CALL\x01Y; CALL\x82Z\xA0W; END;").c_str(), "A@1 X? Y? Z?",
       "A>X@1 A>Y@1 A>Z@1"},
      {"P: PROC;\n CALL\x80Q;\nEND;\nQ: PROC; END;", "P@1 Q@4", "P>Q@2"},
      {"A: PROC;\r\nCALL X;\r\n\r\nCALL Y;\r\nEND;\r\n\x1A\x1A\r\n", "A@1 X? Y?", "A>X@2 A>Y@4"},
      {"A: PROC; CALL X; \x1A CALL Y; END;\x1A", "A@1 X? Y?", "A>X@1 A>Y@1"},
      // Tokens after the last ';' form a last statement.
      {"A: PROC; CALL X", "A@1 X?", "A>X@1"},
  });
}

// All that reading a source gave, as text.
std::string dump(const ParsedSource& s, const std::vector<Diagnostic>& d) {
  std::string out = std::to_string(s.margins.left) + "," + std::to_string(s.margins.right) + "\n";
  for (const ParsedProcedure& p : s.procedures) {
    out += p.name + "@" + std::to_string(p.line) + " in " + std::to_string(p.parent) +
           (p.main ? " main" : "");
    for (std::size_t i = 0; i < p.entries.size(); ++i)
      out += " " + p.entries[i] + "@" + std::to_string(p.entry_lines[i]);
    out += "\n";
  }
  for (std::size_t i = 0; i < s.names.size(); ++i) out += std::string(s.names[i]) + " ";
  out += "\nuses " + std::to_string(s.use_count) + ": ";
  for (unsigned char c : s.uses) out += std::to_string(c) + " ";
  out += "\nname uses: ";
  for (std::size_t i = 0; i < s.name_uses.size(); ++i)
    for (unsigned char c : s.name_uses[i]) out += std::to_string(c) + " ";
  out += "\ncallers: ";
  for (const CallerRun& r : s.callers)
    out += std::to_string(r.from_order) + ":" + std::to_string(r.caller) + " ";
  return out + "\n" + diags_of(d);
}

// Reads a source as the margins pass chose, its lines' text within the margins handed to the
// tokenizer one line at a time.
std::string read_line_by_line(std::string_view bytes, const MarginsSetting& setting) {
  std::vector<Diagnostic> d;
  const std::string_view text = cut_end_mark(bytes);
  const MarginsChoice choice = choose_margins(text, setting, d);
  NameTable names;
  SourceBuilder builder(names, d);
  Tokenizer tokenizer(names, builder);
  if (choice.open_line != 0) tokenizer.begin_inside(choice.open_quote, choice.open_line);
  int line = choice.skip_lines;
  for (std::size_t at = choice.skip; at < text.size();) {
    const Line l = line_at(text, at);
    at = l.next;
    tokenizer.feed(text_within(l.bytes, choice.margins), ++line);
  }
  tokenizer.finish(d);
  ParsedSource out;
  out.margins = choice.margins;
  builder.finish(out);
  return dump(out, d);
}

std::string read_whole(std::string_view bytes, const MarginsSetting& setting) {
  std::vector<Diagnostic> d;
  const ParsedSource s = read_source(bytes, setting, d);
  return dump(s, d);
}

// A fixed-form line: text padded to column 72, then eight sequence columns.
std::string card(const std::string& text, const std::string& seq = "00000100") {
  std::string line = text;
  line.resize(72, ' ');
  return line + seq + "\n";
}

// Within margins, a source is read as one copy of its lines' text; it must give all that the
// lines' text read one by one gives: names, strings and comments cut at the margins or running
// on over lines, tabs, CR LF, text in column 1 and in columns 73 to 80.
TEST(ReadSource, WithinMarginsAsLineByLine) {
  const std::string head = card(" A: PROC;");
  const std::vector<std::string> sources = {
      head + card("XCALL B; CALL C12345", "00000300") + card(" END;"),
      // A name ending in column 72, and one running into column 73.
      head + card(std::string(63, ' ') + "CALL BCDE") +
          card(std::string(64, ' ') + "CALL BC", "DE000200"),
      // Strings and comments over lines, and their ends at the margins.
      head + card(" X = 'AB") + card("CD'; CALL P; /* ONE") + card(" TWO */ CALL Q;"),
      head + card(std::string(70, ' ') + "/", "*0000400") + card(" * / CALL R;"),
      head + card(std::string(69, ' ') + "/*") + card(" STILL */ CALL S;"),
      head + card(std::string(69, ' ') + "/* *", "/0000500") + card(" */ CALL T;"),
      head + card(std::string(68, ' ') + "'ABC", "'B000600") + card("B CALL U;"),
      head + card(std::string(69, ' ') + "'1'", "B0000700") + card("'' ; CALL V;"),
      // Tabs, CR LF, short and empty lines, and no line end at the end.
      head + "\tCALL W;\r\n\r\n\n X\t\t\t\t\t\t\t\t\tCALL HIDDEN;\n" +
          card("   CALL Y;", "0000800\r") + " END",
      "*PROCESS;\n" + head + card(" CALL Z; /*") + " open",
      head + card(" X = '") + card(" END;"),
  };
  const std::vector<MarginsSetting> settings = {
      {}, {false, {2, 72}}, {false, {3, 0}}, {false, {1, 10}}, {false, {2, 0}}, {false, {10, 20}}};
  for (const std::string& s : sources)
    for (const MarginsSetting& setting : settings)
      ASSERT_EQ(read_whole(s, setting), read_line_by_line(s, setting))
          << ::testing::PrintToString(s) << " " << setting.margins.left;

  // Random sources of the bytes that matter at a line's ends and the margins.
  std::uint32_t seed = 99;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const char* const pieces[] = {"CALL", " ",    "A", "B1",  "'",    "\"",  "/*",
                                "*/",   "*",    "/", ";",   "\t",   "(",   ")",
                                "=",    "'1'B", "7", "X.Y", "PROC", "END", "\r"};
  for (int n = 0; n < 1500; ++n) {
    std::string source;
    for (std::uint32_t lines = 1 + next(40); lines > 0; --lines) {
      std::string line;
      const std::uint32_t length = next(4) == 0 ? next(10) : 60 + next(25);
      while (line.size() < length) line += pieces[next(sizeof pieces / sizeof pieces[0])];
      if (next(3) != 0)
        line = card(line.substr(0, 72), "000" + std::to_string(10000 + n)).substr(0, 80);
      source += line + (lines > 1 || next(2) == 0 ? "\n" : "");
    }
    for (const MarginsSetting& setting : settings)
      ASSERT_EQ(read_whole(source, setting), read_line_by_line(source, setting))
          << ::testing::PrintToString(source) << " " << setting.margins.left;
  }
}

// The margins of a PROCESS line after leading comments: the text past column 72 is not read,
// and the lines keep their numbers.
TEST(ReadSource, ProcessLineAfterComments) {
  std::string over = " CALL A;";
  over.resize(72, ' ');
  const Model m = link_one("/* PAYROLL\n */\n*PROCESS MARGINS(2,72);\n P: PROC;\n" + over +
                           " CALL B;\n END P;\n");
  EXPECT_EQ(calls_of(m), "P>A@5");
}

// A comment a PROCESS line opens runs on into the text after it; a string runs on over the
// lines after it, as part of the PROCESS line, up to the one where it ends.
TEST(ReadSource, ProcessLinesThatLeaveACommentOrStringOpen) {
  check_all({
      {"*PROCESS; /* a\n*/\np: proc; call a; end;", "p@3 a?", "p>a@3"},
      {"%process mar(1,100); /* note:\n   more */ p: proc; call a; end;", "p@2 a?", "p>a@2"},
      {"*PROCESS OPT(2); /* 1 */ /* 2\n 3 */\n*PROCESS MARGINS(1,100);\n P: PROC; CALL A; END;",
       "P@4 A?", "P>A@4"},
      {"*PROCESS PP(MACRO('X=\nYES'));\n p: proc; call a; end;", "p@3 a?", "p>a@3"},
      {"*PROCESS PP(MACRO('It''s\nX'));\n p: proc; call a; end;", "p@3 a?", "p>a@3"},
      // A comment or string closed on its line leaves nothing open, and a quote after the
      // options' ';' opens none.
      {"*PROCESS OPT(2) 'x'; /* note */\n p: proc; call a; end;", "p@2 a?", "p>a@2"},
      {"*PROCESS OPT(2); don't change\n p: proc; call a; end;", "p@2 a?", "p>a@2"},
      {"*PROCESS; /* it's */ 'abc\n p: proc; call a; end;", "p@2 a?", "p>a@2"},
  });
  // Never ended: the rest of the source is in it, and that is told.
  for (const char* source :
       {"*PROCESS; /* a\n p: proc; call a; end;", "*PROCESS PP('X=\n p: proc; call a; end;"}) {
    std::vector<Diagnostic> d;
    const ParsedSource s = read_source(source, MarginsSetting{}, d);
    EXPECT_TRUE(s.procedures.empty()) << source;
    ASSERT_EQ(d.size(), 1u) << source;
    EXPECT_EQ(d[0].line, 1) << source;
  }
}

TEST(ReadSource, NulBytes) {
  const std::string src("A: PROC;\0CALL\0X;\0END;", 21);
  const Model m = link_one(src);
  EXPECT_EQ(calls_of(m), "A>X@1");
}

}  // namespace
}  // namespace zekra::program

namespace zekra::program {
namespace {

TEST(ReadSource, MemoryRunningOutPartWayLeavesTheNextSourceAsItReads) {
  // A source that runs out of memory part-way is left out and the others are read on the
  // same thread: nothing it left behind there may change them. Each of its allocations
  // fails in turn.
  const std::string failing =
      " OUTER: PROC OPTIONS(MAIN);\n"
      "   DCL EXT ENTRY, V FIXED, (A, B) CHAR(8);\n"
      "   CALL INNER; CALL EXT; CALL UNDECLARED;\n"
      "   X = FN(1) + V; IF F2(X) THEN CALL LATER;\n"
      "   INNER: PROC; DCL FN ENTRY; CALL FN;\n"
      "     BEGIN; DCL Q FIXED; CALL Q; END;\n"
      "   END INNER;\n"
      "   FN: PROC(P) RETURNS(FIXED); RETURN(P); END FN;\n"
      " END OUTER;\n"
      " F2: PROC(Y); CALL OUTSIDE; END;\n";
  const std::vector<File> next = {{"N.pli",
                                   "AFTER: PROC OPTIONS(MAIN);\n"
                                   "  CALL INNER;\n"
                                   "  CALL OUTSIDE;\n"
                                   "  X = FN(1);\n"
                                   "INNER: PROC; CALL DEEPER; END INNER;\n"
                                   "FN: PROC(A) RETURNS(FIXED); RETURN(A); END FN;\n"
                                   "END AFTER;\n"}};
  const Model read_first = link_sources(next);
  const std::string want = nodes_of(read_first) + " | " + calls_of(read_first);
  for (long n = 1;; ++n) {
    bool came = false;
    {
      const testing::FailingAllocation failing_at(n);
      try {
        std::vector<Diagnostic> diagnostics;
        read_source(failing, {}, diagnostics);
      } catch (const std::bad_alloc&) {
      }
      came = failing_at.came();
    }
    const Model m = link_sources(next);
    ASSERT_EQ(nodes_of(m) + " | " + calls_of(m), want) << "after allocation " << n << " failed";
    if (!came) break;  // the source was read whole: every allocation has failed once
  }
}

}  // namespace
}  // namespace zekra::program
