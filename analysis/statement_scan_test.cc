// Tests of statement recognition: source bytes through the reader and the scan, and the
// link-table records (procedure, callee, line, count) that they must give.
#include "analysis/statement_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/link_records_test.h"
#include "io/memory_io_test.h"

namespace zekra {
namespace {

// Everything one scan leaves behind.
struct Scanned {
  // The link records in table order. Tests compare the whole list, so an extra, absent or
  // misplaced record fails as surely as a wrong field.
  std::vector<Rec> recs;
  std::string console;
  // Records counted by the reader up to where the scan stopped, including those it passed over
  // without forming. A line longer than 80 columns counts once for each record it fills.
  std::uint64_t lines_read;
};

// Runs one scan from a fresh state and copies out what it leaves, so no case can see another's
// records. The source hands out at most chunk bytes a read; the names in hidden go into the first
// entries of the hide table, whose other entries stay blank.
Scanned scan(const std::string& bytes, std::size_t chunk = 1 << 16,
             std::initializer_list<std::string_view> hidden = {}) {
  // The reader holds its 65536-byte buffer inside itself, aligned to 4096 bytes, so it goes on the
  // heap rather than on the stack.
  auto r = std::make_unique<SrcReader>();
  auto t = std::make_unique<LinkTbl>();
  ScanState s;
  HideTbl hide;
  for (auto& e : hide.entry) e.fill();
  int i = 0;
  // Nothing checks i against the size of the table, so a test must not list more names than it has
  // entries.
  for (std::string_view h : hidden) hide.entry[i++].set(h);
  clear_link_tbl(*t);
  // The scan never clears cur_proc itself, and a blank one is how it knows that no heading has
  // been met. Without this line, a CALL before any heading might not get its MAIN record. The
  // callee and the word slots need no such care, because the scan refills them for each line it
  // analyses.
  s.cur_proc.fill();
  MemorySource source(bytes, chunk);
  MemorySink console;
  // This must come before the scan, which relies on the line number starting at 0 and the end
  // switch at "0".
  start_src_reader(*r, source);
  scan_source(*r, s, *t, hide, console);

  return {records(*t), console.bytes, r->src_line_no};
}

// Used to put a word at an exact column. For example, " X=1;" is 5 bytes, so with sp(60) after it
// the last space is column 65 and CALL begins in column 66. That is the last place from which "
// CALL " is brought forward; sp(61) puts it one column too far.
std::string sp(std::size_t n) {
  return std::string(n, ' ');
}

// A line holding text from column 1 and ending with a line feed.
std::string line(const std::string& text) {
  // The reader blanks column 1, so text normally begins with a space. Text of more than 80 bytes
  // still gives more than one record.
  return text + "\n";
}

struct ScanCase {
  const char* what;
  std::string bytes;
  std::vector<Rec> want;
};

TEST(ScanSourceTest, RecordsOfSourceLines) {
  // 26 letters, 10 digits and 4 letters more. A name keeps 32 bytes, so what remains of it ends in
  // "012345".
  const std::string n40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
  const ScanCase cases[] = {
      // Headings.
      {"a labelled heading", line(" MAIN1: PROC OPTIONS(MAIN);"), {{"MAIN1", "", "00001", "00"}}},
      {"no space after the colon", line(" A:PROC;"), {{"A", "", "00001", "00"}}},
      {"options directly after PROC", line(" A: PROC(X, Y);"), {{"A", "", "00001", "00"}}},
      {"a heading without a label is MAIN", line(" PROC;"), {{"MAIN", "", "00001", "00"}}},
      {"a label alone on the line before PROC",
       line(" SUBA:") + line("   PROC(X);"),
       {{"MAIN", "", "00002", "00"}}},
      {"two labels", line(" A: B: PROC;"), {}},
      {"PROCEDURE is not PROC", line(" A: PROCEDURE;"), {}},
      {"lower case", line(" a: proc;") + line(" call b;"), {}},
      {"a label of 40 bytes is cut to 32",
       line(" " + n40 + ": PROC;"),
       {{n40.substr(0, 32), "", "00001", "00"}}},
      // Calls.
      {"the road of one source",
       line(" MAIN1: PROC OPTIONS(MAIN);") + line("") + line("   CALL SUBA(X);") +
           line(" END MAIN1;") + line("") + line("") + line("") + line(" SUBA: PROC(Y);") +
           line("   CALL SUBB;"),
       {{"MAIN1", "", "00001", "00"},
        {"MAIN1", "SUBA", "00003", "00"},
        {"SUBA", "", "00008", "00"},
        {"SUBA", "SUBB", "00009", "00"}}},
      {"a CALL before any heading gives MAIN at line 1",
       line(" X = 1;") + line("") + line("") + line("") + line(" CALL SUB3;"),
       {{"MAIN", "", "00001", "00"}, {"MAIN", "SUB3", "00005", "00"}}},
      {"CALL after a label, IF ... THEN and ON",
       line(" A: PROC;") + line(" L1: CALL B(X);") + line(" IF X > 1 THEN CALL C;") +
           line(" ON ENDFILE(F) CALL D;"),
       {{"A", "", "00001", "00"},
        {"A", "B", "00002", "00"},
        {"A", "C", "00003", "00"},
        {"A", "D", "00004", "00"}}},
      {"CALL directly after a semicolon",
       line(" A: PROC;") + line(" X = 1;CALL B;"),
       {{"A", "", "00001", "00"}}},
      {"CALL after a semicolon and a space",
       line(" A: PROC;") + line(" X = 1; CALL B;"),
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"CALL after a tab",
       line(" A: PROC;") + line(" X = 1;\tCALL B;"),
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"only the first CALL of a line",
       line(" A: PROC;") + line(" CALL B; CALL C;"),
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"the same CALL twice",
       line(" A: PROC;") + line(" CALL B;") + line(" CALL B(2);"),
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "01"}}},
      {"\" CALL \" starting in column 65 is brought forward",
       line(" A: PROC;") + line(" X=1;" + sp(60) + "CALL B;"),
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"\" CALL \" starting in column 66 is not",
       line(" A: PROC;") + line(" X=1;" + sp(61) + "CALL B;"),
       {{"A", "", "00001", "00"}}},
      {"a CALL of a procedure named PROC",
       line(" A: PROC;") + line(" CALL PROC;") + line(" CALL X;"),
       {{"A", "", "00001", "00"}, {"CALL", "", "00002", "00"}, {"CALL", "X", "00003", "00"}}},
      {"a CALL at the end of a line",
       line(" A: PROC;") + line(" CALL") + line("   B;"),
       {{"A", "", "00001", "01"}}},
      {"a CALL at the end of the first statement line",
       line(" CALL"),
       {{"MAIN", "", "00001", "01"}}},
      {"a CALL followed directly by (",
       line(" A: PROC;") + line(" CALL(X)Y;"),
       {{"A", "", "00001", "00"}, {"A", "X)Y", "00002", "00"}}},
      {"a callee of 40 bytes is cut to 32",
       line(" A: PROC;") + line(" CALL " + n40 + ";"),
       {{"A", "", "00001", "00"}, {"A", n40.substr(0, 32), "00002", "00"}}},
      {"calls after a nested END belong to the nested procedure",
       line(" A: PROC;") + line(" B: PROC;") + line(" END B;") + line(" CALL C;"),
       {{"A", "", "00001", "00"}, {"B", "", "00002", "00"}, {"B", "C", "00004", "00"}}},
      {"a second heading of the same name",
       line(" A: PROC;") + line(" CALL B;") + line(" C: PROC;") + line(" CALL D;") +
           line(" A: PROC;") + line(" CALL B;") + line(" CALL E;"),
       {{"A", "", "00001", "01"},
        {"A", "B", "00002", "01"},
        {"C", "", "00003", "00"},
        {"C", "D", "00004", "00"},
        {"A", "E", "00007", "00"}}},
      // Words two to six take slots one to five; words beyond the sixth fill the sixth slot,
      // the last one winning.
      {"the sixth word in the fifth slot closes the gap",
       line(" A;;;;PROC X"),
       {{"A", "", "00001", "00"}}},
      {"the seventh word in the sixth slot closes the gap",
       line(" A;;;;;PROC"),
       {{"A", "", "00001", "00"}}},
      {"the last of many words closes the gap", line(" A;;;;;;B PROC"), {{"A", "", "00001", "00"}}},
      {"an empty last word leaves it blank", line(" A;;;;;;B PROC;"), {}},
      // Comment lines.
      {"\\COMMENT lines are ignored", line(" \\COMMENT A: PROC;") + line(" \\COMMENT PROC;"), {}},
      {"\\COMMENT with \" CALL \" is a CALL",
       line(" \\COMMENT CALL X;"),
       {{"MAIN", "", "00001", "00"}, {"MAIN", "X", "00001", "00"}}},
      // What the reader leaves of a line decides.
      {"a CALL inside a comment over several lines",
       line(" A: PROC;") + line(" /* OLD CODE") + line("   CALL B;") + line(" */"),
       {{"A", "", "00001", "00"}, {"A", "B", "00003", "00"}}},
      {"a CALL inside a one-line comment",
       line(" A: PROC;") + line(" X = 1; /* CALL B; */"),
       {{"A", "", "00001", "00"}}},
      {"a comment closed in columns 71 and 72 hides its CALL",
       line(" A: PROC;") + line(" X = 1; /* CALL B;" + sp(52) + "*/"),
       {{"A", "", "00001", "00"}}},
      {"a comment closed in columns 73 and 74 does not",
       line(" A: PROC;") + line(" X = 1; /* CALL B;" + sp(54) + "*/"),
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"a PROC behind a comment", line(" A: /* X */ PROC;"), {{"A", "", "00001", "00"}}},
      {"column 1 never reaches the scan",
       line("CALL X;") + line("PA: PROC;"),
       {{"A", "", "00002", "00"}}},
      {"columns 73 to 80 are never looked at", line(" A:" + sp(69) + "PROC;"), {}},
      {"PROC ending in column 72", line(" A:" + sp(65) + "PROC"), {{"A", "", "00001", "00"}}},
      {"a 100-byte line is two lines",
       line(" A: PROC;" + sp(71) + " CALL B;" + sp(12)) + line(" CALL C;"),
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}, {"A", "C", "00003", "00"}}},
      {"tabs",
       line("\tA: PROC;") + line("\t\tCALL B;"),
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"0x1A in the middle of a line",
       line(" A: PROC;") + " CALL B;\x1A CALL C;\n" + line(" CALL D;"),
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"CR line ends and a CR inside a word",
       " A: PROC;\r\n CA\rLL B;\r\n",
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"a last line without LF",
       line(" A: PROC;") + " CALL B;",
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"NUL bytes",
       line(" A: PROC;") + std::string(" CALL B\0C;\n \0 CALL D;\n", 22),
       {{"A", "", "00001", "00"},
        {"A", std::string("B\0C", 3), "00002", "00"},
        {"A", "D", "00003", "00"}}},
      {"no heading and no CALL", line(" X = 1;") + line(" /* PROC */"), {}},
      {"line numbers past 99999 keep five digits",
       line(" A: PROC;") + std::string(99999, '\n') + line(" CALL B;"),
       {{"A", "", "00001", "00"}, {"A", "B", "00001", "00"}}},
  };
  for (const ScanCase& c : cases) {
    // How the bytes are divided into reads must not change the records. A chunk of 1 parts every
    // pair of bytes, even the two letters of a keyword pair, while the largest hands over most of
    // these sources in one read.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{3}, std::size_t{80}, std::size_t{1} << 16}) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      const Scanned got = scan(c.bytes, chunk);
      EXPECT_EQ(got.recs, c.want);
      // The scan passes the console only to add_link, and none of these cases fills the table, so
      // nothing may be written.
      EXPECT_EQ(got.console, "");
    }
  }
}

TEST(ScanSourceTest, HiddenProcedures) {
  const ScanCase cases[] = {
      {"a hidden heading, its calls and calls of it",
       line(" A: PROC;") + line(" CALL SUB9;") + line(" CALL X;") + line(" SUB9: PROC;") +
           line(" CALL Y;") + line(" B: PROC;") + line(" CALL Y;"),
       {{"A", "", "00001", "00"},
        {"A", "X", "00003", "00"},
        {"B", "", "00006", "00"},
        {"B", "Y", "00007", "00"}}},
      {"a hidden first heading gives no MAIN", line(" SUB9: PROC;") + line(" CALL X;"), {}},
      {"a hidden callee before any heading still gives MAIN",
       line(" CALL SUB9;"),
       {{"MAIN", "", "00001", "00"}}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scan(c.bytes, 1 << 16, {"SUB9"}).recs, c.want);
  }
}

TEST(ScanSourceTest, OverflowStopsAfterTheLine) {
  // One heading and 999 distinct calls fill the table; the next distinct call overflows.
  std::string bytes = line(" A: PROC;");
  for (int i = 1; i <= 999; ++i) bytes += line(" CALL C" + std::to_string(i) + ";");
  bytes += line(" CALL C1;");  // a repeat still counts
  bytes += line(" CALL NEW;");
  bytes += line(" B: PROC;");
  // With the large chunk the heading of B is already buffered when the table overflows. The line
  // count must still stop at 1002, since it counts records taken and not bytes read ahead.
  for (std::size_t chunk : {std::size_t{7}, std::size_t{1} << 16}) {
    const Scanned got = scan(bytes, chunk);
    // An ASSERT, because the checks below index up to recs[999] and must not run on a shorter
    // list.
    ASSERT_EQ(got.recs.size(), 1000u);
    // The heading is recs[0], so call Ci is recs[i]. The repeat raised the count to "01" and left
    // the line of the first call in place.
    EXPECT_EQ(got.recs[1], (Rec{"A", "C1", "00002", "01"}));
    EXPECT_EQ(got.recs[999], (Rec{"A", "C999", "01000", "00"}));
    EXPECT_EQ(got.console, kOverflowLine);
    EXPECT_EQ(got.lines_read, 1002u);  // the heading of B is never read
  }
}

}  // namespace
}  // namespace zekra
