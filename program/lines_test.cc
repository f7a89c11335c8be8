// Tests of lines and margins: the end-of-file mark, the columns of a line, PROCESS lines and
// the automatic choice between fixed form, free form and carriage control.
#include "program/lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "program/program_test_util.h"

namespace zekra::program {
namespace {

// A fixed-form line: text padded to column 72, then eight sequence columns.
std::string card(const std::string& text, const std::string& seq = "00000100") {
  std::string line = text;
  line.resize(72, ' ');
  return line + seq + "\n";
}

std::string margins_text(Margins m) {
  std::string out = "[";
  out += std::to_string(m.left);
  out += ',';
  out += std::to_string(m.right);
  return out + "]";
}

TEST(Lines, EndMark) {
  struct Case {
    std::string in;
    std::string out;
  };
  for (const Case& c : std::initializer_list<Case>{{"A;\x1A", "A;"},
                                                   {"A;\n\x1A\r\n\x1A\x1A", "A;\n"},
                                                   {"A;\x1A B;", "A;\x1A B;"},
                                                   {"A;\r\n", "A;\r\n"},
                                                   {"\x1A", ""},
                                                   {"", ""}})
    EXPECT_EQ(cut_end_mark(c.in), c.out) << c.in;
}

TEST(Lines, TextWithinMargins) {
  struct Case {
    const char* line;
    Margins m;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"1234567890", {2, 5}, "2345"},
           {"1234567890", {1, 0}, "1234567890"},
           {"1234567890", {3, 0}, "34567890"},
           {"12", {5, 8}, ""},
           {"\tABC", {9, 10}, "AB"},  // the tab takes columns 1 to 8
           {"A\tBC", {2, 9}, "\tB"},  // the tab starts in column 2; B is column 9
           {"AB\tC", {4, 8}, ""},     // column 4 to 8 lie inside the tab begun at 3
       }) {
    EXPECT_EQ(text_within(c.line, c.m), c.text) << c.line;
  }
}

// The bytes of a line within the margins, found column by column.
std::string_view text_within_bytewise(std::string_view line, Margins m) {
  std::size_t begin = line.size();
  std::size_t end = line.size();
  int col = 1;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (m.right != 0 && col > m.right) {
      end = i;
      break;
    }
    if (col >= m.left && begin == line.size()) begin = i;
    col = line[i] == '\t' ? ((col - 1) / 8 + 1) * 8 + 1 : col + 1;
  }
  return begin >= end ? std::string_view() : line.substr(begin, end - begin);
}

TEST(Lines, TextWithinMarginsAgreesWithColumnByColumn) {
  // Lines of letters, spaces and tabs, every margin pair up to past their end.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int n = 0; n < 3000; ++n) {
    std::string line;
    const std::uint32_t length = next() % 40;
    for (std::uint32_t k = 0; k < length; ++k) line += "ab \t"[next() % 4];
    for (int left = 1; left <= 30; left += 1 + static_cast<int>(next() % 4))
      for (int right : {0, left, left + 1, left + 7, left + 20})
        ASSERT_EQ(text_within(line, {left, right}), text_within_bytewise(line, {left, right}))
            << ::testing::PrintToString(line) << " " << left << "," << right;
  }
}

// The pieces one after another.
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view p : pieces) out += p;
  return out;
}

struct MarginCase {
  std::string source;
  MarginsSetting setting;
  const char* margins;  // as [L,R]
  const char* diags;    // diags_of
};

TEST(Lines, ChooseMargins) {
  const std::string fixed = card(" A: PROC;") + card("   CALL B;", "00000200") + card(" END;");
  const std::string long_free = std::string(" X = ") + std::string(80, 'Y') + ";\n";
  const MarginsSetting automatic;
  for (const MarginCase& c : std::initializer_list<MarginCase>{
           {" A: PROC;\n END;\n", automatic, "[1,0]", ""},
           {fixed, automatic, "[2,72]", ""},
           // Columns 73-80 need a digit somewhere, and only digits, A-Z and spaces.
           {card(" A;", "ABCDEFGH") + card(" B;", "        "), automatic, "[1,0]", ""},
           {card(" A;", "0000001a"), automatic, "[1,0]", ""},
           {long_free, automatic, "[1,0]", ""},
           // At most a tenth (rounded up) of the long lines may not fit, with a warning.
           {fixed + long_free, automatic, "[2,72]",
            "-1:4: line longer than 72 columns in fixed form: the text after column 72 is not "
            "read"},
           {joined({fixed, long_free, long_free}), automatic, "[1,0]", ""},
           // Column 1 holds carriage control; anything else is warned about.
           {card("1A: PROC;") + card("-  CALL B;") + card("X END;"), automatic, "[2,72]",
            "-1:3: text in column 1 in fixed form: column 1 is not read"},
           // A free-form source with carriage control is read from column 2.
           {"1 A: PROC;\n   CALL B;\n0 END;\n", automatic, "[2,0]", ""},
           {"*PROCESS;\n+ A: PROC;\n- END;\n", automatic, "[2,0]", ""},
           {"1 A: PROC;\nB: PROC;\n", automatic, "[1,0]", ""},
           // A carriage-control character alone on its line (its space trimmed off).
           {"1\n A: PROC;\n   CALL B;\n0\r\n END;\n", automatic, "[2,0]", ""},
           {"1\n A: PROC;\n1X;\n", automatic, "[1,0]", ""},
           {"*PROCESS;\n A: PROC;\n", automatic, "[1,0]", ""},
           // Column 1 of what the PROCESS lines pass over is not read: it tells nothing.
           {"*PROCESS PP('X=\nYES');\n1 P: PROC;\n   CALL A;\n0 END;\n", automatic, "[2,0]", ""},
           {"/* PAYROLL */\n*PROCESS;\n1 P: PROC;\n0 END;\n", automatic, "[2,0]", ""},
           {"/* PAYROLL */\n*PROCESS;\n" + fixed, automatic, "[2,72]", ""},
           // PROCESS lines before the first statement set the margins.
           {"*PROCESS MARGINS(1,100);\n" + fixed, automatic, "[1,100]", ""},
           {"*PROCESS MARGINS(1,200);\n A;\n", automatic, "[1,200]", ""},
           {" %process mar(2, 0) gonumber;\n\n*PROCESS X;\n A;\n", automatic, "[2,0]", ""},
           {"*PROCESS NOMAR(1,100) MAR(1,100,2);\n", automatic, "[1,100]", ""},
           {"*PROCESS MARGINS(5,2);\n A;\n", automatic, "[1,0]", ""},
           // Only the options give margins: not a note after their ';', a comment or a string.
           {"*PROCESS X; note MARGINS(10,20)\n A;\n", automatic, "[1,0]", ""},
           {"*PROCESS X /* was MARGINS(10,20) */;\n A;\n", automatic, "[1,0]", ""},
           {"*PROCESS PP(MACRO('MAR(10,20)'));\n A;\n", automatic, "[1,0]", ""},
           {"*PROCESS /* 1 */ MAR(1,100) /* 2 */;\n A;\n", automatic, "[1,100]", ""},
           {" A;\n*PROCESS MARGINS(1,100);\n", automatic, "[1,0]", ""},
           // Comments may stand before them, but a PROCESS line inside a comment is text of it.
           {"/* PAYROLL\n   */ /* 2 */\n*PROCESS MARGINS(1,100);\n" + fixed, automatic, "[1,100]",
            ""},
           {"/*\n*PROCESS MARGINS(1,100);\n*/\n A;\n", automatic, "[1,0]", ""},
           {"/* A */ A;\n*PROCESS MARGINS(1,100);\n", automatic, "[1,0]", ""},
           // --margins wins over everything.
           {"*PROCESS MARGINS(1,100);\n" + fixed, {false, {3, 40}}, "[3,40]", ""},
           // Tabs count to the next multiple of 8 columns.
           {"\t\t\t\t\t\t\t\t\t" + std::string(" A;\n"), automatic, "[1,0]", ""},
           // Tabs can carry text into the sequence columns, or past them.
           {fixed + "\t\t\t\t\t\t\t\t\t00000400\n", automatic, "[2,72]", ""},
           {fixed + " A;\t\t\t\t\t\t\t\t\t0000 500  \n", automatic, "[2,72]", ""},
           {fixed + "\t\t\t\t\t\t\t\t\t0000040a\n", automatic, "[2,72]",
            "-1:4: line longer than 72 columns in fixed form: the text after column 72 is not "
            "read"},
           {fixed + "\t\t\t\t\t\t\t\t\t\tX;\n", automatic, "[2,72]",
            "-1:4: line longer than 72 columns in fixed form: the text after column 72 is not "
            "read"},
           // Tabs among the blanks a line ends with take no columns: such a line is no long
           // line that does not fit, however many tabs it ends with.
           {fixed + "\t\t\t\t\t\t\t\t\t\t\t\n" + "   CALL C;\t\t\t\t\t\t\t\t\t\t  \t\n", automatic,
            "[2,72]", ""},
           // A long line that does not fit comes first; the lines after it still count.
           {long_free + fixed, automatic, "[2,72]",
            "-1:1: line longer than 72 columns in fixed form: the text after column 72 is not "
            "read"},
           {joined({long_free, long_free, fixed, fixed, fixed}), automatic, "[2,72]",
            "-1:1: line longer than 72 columns in fixed form: the text after column 72 is not "
            "read"},
           {joined({long_free, long_free, fixed, fixed}), automatic, "[1,0]", ""},
       }) {
    std::vector<Diagnostic> d;
    const MarginsChoice choice = choose_margins(cut_end_mark(c.source), c.setting, d);
    EXPECT_EQ(margins_text(choice.margins), c.margins) << c.source;
    EXPECT_EQ(testing::diags_of(d), c.diags) << c.source;
  }
}

// Reading a fixed-form source with the margins the pass chose must give what reading it with
// the same margins given does: lines about as long as a line can be, CR, tabs, a last line
// without a line end.
TEST(Lines, ChosenFixedMarginsReadAsGiven) {
  std::string source = "*PROCESS;\n" + card(" A: PROC;");
  for (int i = 0; i < 100; ++i) source += card("   CALL C" + std::to_string(i) + ";");
  // Sizes about the largest the pass tells, each with a call before column 72 and one after.
  for (std::size_t size = 124; size <= 130; ++size) {
    std::string line = " CALL S" + std::to_string(size) + ";";
    line.resize(72, ' ');
    line += " CALL LATE;";
    line.resize(size, 'X');
    source += line + "\n";
  }
  source += card("   CALL CR;").insert(80, "\r");
  source += "\n\r\n";
  source += "\tCALL TAB;\n";
  source += card("   CALL T2;").insert(76, "\t");
  source += " CALL LAST;";
  std::vector<Diagnostic> d;
  const MarginsChoice choice = choose_margins(cut_end_mark(source), MarginsSetting{}, d);
  ASSERT_EQ(margins_text(choice.margins), "[2,72]");

  const Model automatic = testing::link_one(source);
  const Model given = testing::link_sources({{"S.pli", source}}, nullptr, {}, {false, {2, 72}});
  EXPECT_EQ(testing::calls_of(automatic), testing::calls_of(given));
  EXPECT_NE(testing::calls_of(automatic).find("A>S130@"), std::string::npos);
}

// The automatic choice made line by line and column by column, as plainly as it can be said.
std::string choice_line_by_line(std::string_view text) {
  int long_lines = 0;
  int misfits = 0;
  int first_misfit = 0;
  int first_bad_column1 = 0;
  bool digit_seen = false;
  bool carriage_control_only = true;
  bool carriage_control_seen = false;
  int line_no = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view b = text.substr(at, end - at);
    at = end + 1;
    ++line_no;
    if (!b.empty() && b.back() == '\r') b.remove_suffix(1);
    const auto blank = [](char c) { return c == ' ' || static_cast<unsigned char>(c) < 0x20; };
    if (!b.empty() && !blank(b[0])) {
      const std::string_view ok = "01-+*%";
      if (ok.find(b[0]) == std::string_view::npos && first_bad_column1 == 0)
        first_bad_column1 = line_no;
      const bool control = std::string_view("01-+").find(b[0]) != std::string_view::npos &&
                           (b.size() == 1 || b[1] == ' ' || b[1] == '\t');
      if (control)
        carriage_control_seen = true;
      else
        carriage_control_only = false;  // these sources hold no PROCESS line
    }
    // Every column's character, a tab's columns as spaces.
    std::string columns;
    for (char c : b) {
      if (c == '\t')
        columns.resize((columns.size() / 8 + 1) * 8, '\t');
      else
        columns += c;
    }
    std::size_t width = columns.size();
    while (width > 0 && (columns[width - 1] == ' ' || columns[width - 1] == '\t')) --width;
    if (width <= 72) continue;
    ++long_lines;
    bool fits = width <= 80;
    bool digit = false;
    for (std::size_t c = 72; c < 80 && c < columns.size(); ++c) {
      const char x = columns[c] == '\t' ? ' ' : columns[c];
      if (x >= '0' && x <= '9')
        digit = true;
      else if (!((x >= 'A' && x <= 'Z') || x == ' '))
        fits = false;
    }
    if (fits) {
      digit_seen |= digit;
    } else {
      ++misfits;
      if (first_misfit == 0) first_misfit = line_no;
    }
  }
  if (long_lines > 0 && misfits <= (long_lines + 9) / 10 && digit_seen) {
    std::string out = "[2,72]";
    const std::string misfit = " -1:" + std::to_string(first_misfit) +
                               ": line longer than 72 columns in fixed form: the text after "
                               "column 72 is not read";
    const std::string column1 = " -1:" + std::to_string(first_bad_column1) +
                                ": text in column 1 in fixed form: column 1 is not read";
    if (first_bad_column1 != 0 && (first_misfit == 0 || first_bad_column1 < first_misfit))
      return out + column1 + (first_misfit != 0 ? misfit : "");
    if (first_misfit != 0) out += misfit;
    return first_bad_column1 != 0 ? out + column1 : out;
  }
  return carriage_control_only && carriage_control_seen ? "[2,0]" : "[1,0]";
}

// Random sources whose lines are of the kinds the choice tells apart, a source mostly of one
// kind: cards, long free lines, short lines, tabs (a few, or enough to pass column 72, or
// near the end),
// carriage control, column 1 text, trailing spaces, CR, and a last line with or without LF.
class SourceMaker {
 public:
  explicit SourceMaker(std::uint32_t seed) : seed_(seed) {}

  std::uint32_t next(std::uint32_t n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 8) % n;
  }

  std::string line(int kind) {
    std::string out;
    switch (kind) {
      case 0:  // a card, its sequence columns digits or letters
        out = text(next(71));
        out.resize(72, ' ');
        for (int i = 0; i < 8; ++i) out += "0123456789AB  "[next(14)];
        break;
      case 1:  // a long free line
        out = text(73 + next(40));
        break;
      case 2:  // a short line
        out = text(next(60));
        break;
      case 3:  // tabs
        for (std::uint32_t k = next(12); k > 0; --k) out += next(3) == 0 ? text(next(6)) : "\t";
        out += text(next(30));
        break;
      case 4:  // tabs near the line's end
        out = text(next(70)) + std::string(1 + next(3), '\t') + text(next(3));
        break;
      case 5:  // carriage control, or text in column 1
        out = std::string(1, "01-+*%X/ \t"[next(10)]) + (next(2) == 0 ? " " : "") + text(next(70));
        break;
      default:  // about 72 columns, with trailing spaces
        out = text(68 + next(8)) + std::string(next(10), ' ');
        break;
    }
    if (next(8) == 0) out += '\r';
    return out;
  }

  std::string source() {
    const int main_kind = static_cast<int>(next(7));
    std::string out;
    for (std::uint32_t n = 1 + next(200); n > 0; --n) {
      out += line(next(4) == 0 ? static_cast<int>(next(7)) : main_kind);
      if (n > 1 || next(2) == 0) out += '\n';
    }
    return out;
  }

 private:
  // n bytes of text, upper case and lower case, no tab.
  std::string text(std::uint32_t n) {
    std::string out;
    for (std::uint32_t i = 0; i < n; ++i) out += " ABCxyz09;'/*"[next(13)];
    return out;
  }
  std::uint32_t seed_;
};

TEST(Lines, ChoiceAgreesWithLineByLine) {
  SourceMaker maker(2024);
  std::string seen;
  for (int n = 0; n < 3000; ++n) {
    const std::string source = maker.source();
    std::vector<Diagnostic> d;
    const MarginsChoice choice = choose_margins(source, MarginsSetting{}, d);
    std::string got = margins_text(choice.margins);
    for (const Diagnostic& x : d)
      got += " " + std::to_string(x.source) + ":" + std::to_string(x.line) + ": " + x.message;
    ASSERT_EQ(got, choice_line_by_line(source)) << ::testing::PrintToString(source);
    if (seen.find(got.substr(0, 6)) == std::string::npos) seen += got.substr(0, 6);
  }
  // Every byte value in each of the sequence columns, of a card and of a shorter line.
  for (int c = 0; c < 256; ++c) {
    for (std::size_t k = 0; k < 8; ++k) {
      for (std::size_t size : {std::size_t{80}, 73 + k}) {
        std::string line = card(" CALL X;", "00000200").substr(0, size);
        line[72 + k] = static_cast<char>(c);
        const std::string source = card(" A: PROC;") + line + "\n";
        std::vector<Diagnostic> d;
        std::string got = margins_text(choose_margins(source, MarginsSetting{}, d).margins);
        for (const Diagnostic& x : d)
          got += " " + std::to_string(x.source) + ":" + std::to_string(x.line) + ": " + x.message;
        ASSERT_EQ(got, choice_line_by_line(source)) << c << " in column " << 73 + k;
      }
    }
  }
  // Every outcome came up, so that the sources test each.
  for (const char* m : {"[1,0]", "[2,0]", "[2,72]"}) EXPECT_NE(seen.find(m), std::string::npos);
}

// The copy read as one piece: each line's text within the margins without the spaces it ends
// with, and its line end.
TEST(Lines, LinesWithinMarginsAreWhatTextWithinKeeps) {
  SourceMaker maker(77);
  for (int n = 0; n < 1500; ++n) {
    const std::string source = maker.source();
    for (const Margins m : {Margins{2, 72}, Margins{2, 0}, Margins{1, 10}, Margins{5, 9},
                            Margins{10, 0}, Margins{1, 100}}) {
      std::string expected;
      for (std::size_t at = 0; at < source.size();) {
        const Line l = line_at(source, at);
        std::string_view kept = text_within(l.bytes, m);
        while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
        expected += kept;
        if (source[l.next - 1] == '\n') expected += '\n';
        at = l.next;
      }
      // The text in a block of its own size, so that a read past it is caught when checked.
      const std::unique_ptr<char[]> text(new char[source.size()]);
      std::memcpy(text.get(), source.data(), source.size());
      std::string got(source.size() + 16, '?');
      got.resize(lines_within_margins({text.get(), source.size()}, m, got.data()));
      ASSERT_EQ(got, expected) << ::testing::PrintToString(source) << " " << margins_text(m);
      // The copy over the text itself, which it must neither pass nor read once written.
      const std::size_t n = lines_within_margins({text.get(), source.size()}, m, text.get());
      ASSERT_EQ(std::string_view(text.get(), n), expected)
          << "in place: " << ::testing::PrintToString(source) << " " << margins_text(m);
    }
  }
}

TEST(Lines, MarginsShapeWhatIsRead) {
  // Fixed form: sequence numbers and column 1 are not read; lines keep their numbers.
  const std::string fixed = card("*PROCESS;") + card(" A: PROC;") +
                            card("XCALL B; CALL C12345", "00000300") + card(" END;");
  const Model m = testing::link_one(fixed);
  EXPECT_EQ(testing::nodes_of(m), "A@2 B? C12345?");
  EXPECT_EQ(testing::calls_of(m), "A>B@3 A>C12345@3");
  EXPECT_EQ(margins_text(m.sources[0].margins), "[2,72]");

  // The PROCESS line itself is not read, whatever its form.
  const Model p =
      testing::link_one("*PROCESS MARGINS(2,20) CALL X;\n A: PROC;     CALL Y; CALL Z;\n");
  EXPECT_EQ(testing::calls_of(p), "A>Y@2");
  EXPECT_EQ(margins_text(p.sources[0].margins), "[2,20]");

  // Carriage control in column 1 of a free-form source.
  const Model cc = testing::link_one("1 A: PROC;\n  CALL B;\n0 END;\n");
  EXPECT_EQ(testing::nodes_of(cc), "A@1 B?");

  // --margins applies to every line.
  std::vector<Diagnostic> d;
  const Model given =
      testing::link_sources({{"S.pli", "XXA: PROC; CALL B;\nXXEND;\n"}}, &d, {}, {false, {3, 0}});
  EXPECT_EQ(testing::calls_of(given), "A>B@1");
  EXPECT_EQ(margins_text(given.sources[0].margins), "[3,0]");
}

}  // namespace
}  // namespace zekra::program
