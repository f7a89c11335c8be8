// Tests of the command line: the usage text and the banner byte for byte, and the
// settings that each command-line text gives (target, directory part, /T, /H:, usage).
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "io/memory_io_test.h"

namespace zekra {
namespace {

std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

// The console text split at its line ends; a trailing piece without one is kept too.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      out.push_back(text.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  if (begin < text.size()) out.push_back(text.substr(begin));
  return out;
}

// The ten usage lines, byte for byte (trailing spaces included); the three dots at the end
// of line 1 are the half-width middle dot, 0xA5.
constexpr std::string_view kUsageText =
    "Command format : ZEKRA Target-file-name [/T] [/H:xxxxxxxxxx,\xA5\xA5\xA5]\n"
    "------------------------------------------------------------------------------ \n"
    "                         Target-file-name : PL1 Program Source File  \n"
    "                         /T               : add TAG Jump information\n"
    "                         /H               : hide Section or Program \n"
    "                         xxxxxxxxxx       : Section-name or Program-name(max:5)\n"
    "       for example                                                             \n"
    "             1) C:\\PJ1\\SRC>ZEKRA PROG0*.SRC /T /H:SUB98,SUB99                  \n"
    "             2) C:\\PJ1>ZEKRA SRC\\PROG0*.SRC /T /H:SUB98,SUB99                  \n"
    " >>>> Output File Name : Target-file-name.ZKT\n";

TEST(UsageTest, TenLinesByteForByte) {
  MemorySink console;
  show_usage(console);
  EXPECT_EQ(console.bytes, kUsageText);
}

TEST(BannerTest, ThreeLinesInTheirColumns) {
  MemorySink console;
  show_banner(console);
  const std::vector<std::string> got = lines_of(console.bytes);
  ASSERT_EQ(got.size(), 3u);
  ASSERT_EQ(console.bytes.back(), '\n');
  for (const std::string& l : got) EXPECT_EQ(l.size(), 79u) << l;

  const std::string title = "ZEKR(PL1 Source Analyzer) version 1.00";
  EXPECT_EQ(got[0].substr(0, title.size()), title);
  EXPECT_EQ(got[0].substr(38, 7), spaces(7));  // columns 39 to 45
  EXPECT_NE(got[0][45], ' ');                  // the notice begins in column 46
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(got[i].substr(0, 36), spaces(36)) << "banner line " << i + 1;
    EXPECT_NE(got[i][36], ' ') << "banner line " << i + 1;  // text from column 37
  }
  for (unsigned char c : console.bytes) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F));
}

// One command-line text and the settings it must leave.
struct CmdCase {
  std::string text;                 // what follows the command name
  char usage_sw;                    // "1": the usage text (or the version) was shown
  bool usage_shown;                 // the ten usage lines are on the console
  std::string word_1;               // cmd_word_1 without its padding
  std::string target_dir;           // target_dir without its padding
  char tag_jump_sw;                 // "1" under /T
  std::array<std::string, 5> hide;  // the five entries without their padding
};

std::string name_of(std::size_t n, char c) {
  return std::string(n, c);
}

TEST(ParseCommandLineTest, SettingsOfEachText) {
  const std::string a30 = name_of(30, 'A');
  const std::string n40 = name_of(40, 'N');
  const std::string n60 = name_of(60, 'M');
  const CmdCase cases[] = {
      // Usage: nothing, "/?", spaces only, "/?" first.
      {"", '1', true, "", "", '0', {}},
      {"/?", '1', true, "/?", "", '0', {}},
      {"     ", '1', true, "", "", '0', {}},
      {"/? X.PLI /T /H:A", '1', true, "/?", "", '0', {}},
      // Words that begin with "-" here (their arguments began with a space) are targets.
      {"--help", '0', false, "--help", "", '0', {}},
      {"-h /T", '0', false, "-h", "", '1', {}},
      {"--version", '0', false, "--version", "", '0', {}},
      {"X.PLI --help", '0', false, "X.PLI", "", '0', {}},
      {"/?X", '0', false, "/?X", "/", '0', {}},
      // "/?" elsewhere is ignored; /T as the first word is the target.
      {"X.PLI /?", '0', false, "X.PLI", "", '0', {}},
      {"/T X.PLI", '0', false, "/T", "/", '0', {}},
      // /T and /H: as second or third word, in either order.
      {"X.PLI /T /H:A,B", '0', false, "X.PLI", "", '1', {"A", "B"}},
      {"X.PLI /H:A,B /T", '0', false, "X.PLI", "", '1', {"A", "B"}},
      {"X.PLI /t", '0', false, "X.PLI", "", '1', {}},
      {"X.PLI /TX", '0', false, "X.PLI", "", '0', {}},
      {"X.PLI A /T", '0', false, "X.PLI", "", '1', {}},
      {"X.PLI A B /T", '0', false, "X.PLI", "", '0', {}},  // a fourth word is ignored
      {"X.PLI A B /H:C", '0', false, "X.PLI", "", '0', {}},
      // The hide list.
      {"X.PLI /h:a", '0', false, "X.PLI", "", '0', {"a"}},
      {"X.PLI /H=A", '0', false, "X.PLI", "", '0', {"A"}},
      {"X.PLI /HA,B", '0', false, "X.PLI", "", '0', {"", "B"}},  // the third byte is skipped
      {"X.PLI /H:A,,B", '0', false, "X.PLI", "", '0', {"A", "", "B"}},
      {"X.PLI /H:,A", '0', false, "X.PLI", "", '0', {"", "A"}},
      {"X.PLI /H:A,B,C,D,E,F", '0', false, "X.PLI", "", '0', {"A", "B", "C", "D", "E"}},
      {"X.PLI /H:", '0', false, "X.PLI", "", '0', {}},
      {"X.PLI /H:A /H:B", '0', false, "X.PLI", "", '0', {"A"}},
      {"X.PLI /T /h:SUB98,SUB99", '0', false, "X.PLI", "", '1', {"SUB98", "SUB99"}},
      {"X.PLI /H:" + n40 + ",B", '0', false, "X.PLI", "", '0', {n40, "B"}},
      {"X.PLI /H:" + n60 + ",B", '0', false, "X.PLI", "", '0', {n60.substr(0, 50), "B"}},
      // The directory part: through the last "\", "/" or ":" of the target.
      {"SRC\\SUB\\P*.PLI", '0', false, "SRC\\SUB\\P*.PLI", "SRC\\SUB\\", '0', {}},
      {"src/sub/p*.pli", '0', false, "src/sub/p*.pli", "src/sub/", '0', {}},
      {"C:P*.PLI", '0', false, "C:P*.PLI", "C:", '0', {}},
      {"C:\\PJ1\\SRC\\P*.PLI /T", '0', false, "C:\\PJ1\\SRC\\P*.PLI", "C:\\PJ1\\SRC\\", '1', {}},
      {"P*.PLI", '0', false, "P*.PLI", "", '0', {}},
      // A long target is taken whole, its directory part too.
      {a30 + "\\BCDEF.PLI", '0', false, a30 + "\\BCDEF.PLI", a30 + "\\", '0', {}},
      {"/" + n60 + "/" + n40 + "/P*.PLI /T",
       '0',
       false,
       "/" + n60 + "/" + n40 + "/P*.PLI",
       "/" + n60 + "/" + n40 + "/",
       '1',
       {}},
      {name_of(127, 'B') + "/",
       '0',
       false,
       name_of(127, 'B') + "/",
       name_of(127, 'B') + "/",
       '0',
       {}},
      // 0x5C as the second byte of a two-byte character (表) counts as a backslash.
      {"\x95\x5C"
       "A.PLI",
       '0',
       false,
       "\x95\x5C"
       "A.PLI",
       "\x95\x5C",
       '0',
       {}},
      // Only the first 128 bytes of the text are seen.
      {"X.PLI" + spaces(121) + "/T", '0', false, "X.PLI", "", '1', {}},
      {"X.PLI" + spaces(122) + "/T", '0', false, "X.PLI", "", '0', {}},
  };
  for (const CmdCase& c : cases) {
    SCOPED_TRACE("command line \"" + c.text + "\"");
    CommandLine cmd;
    HideTbl hide;
    start_command_line(cmd, hide);
    MemorySink console;
    parse_command_line(cmd, hide, c.text, console);

    EXPECT_EQ(cmd.usage_sw, c.usage_sw);
    EXPECT_EQ(console.bytes, c.usage_shown ? kUsageText : "");
    if (c.usage_sw == '1') {
      // Nothing but the usage switch is set.
      EXPECT_TRUE(cmd.target_dir.blank());
      EXPECT_EQ(cmd.tag_jump_sw, '0');
      EXPECT_TRUE(cmd.hide_text.blank());
    }
    Field<kTargetWidth> word_1;
    word_1.set(c.word_1);
    EXPECT_EQ(cmd.cmd_word_1.whole(), word_1.whole());
    Field<kTargetWidth> dir;
    dir.set(c.target_dir);
    EXPECT_EQ(cmd.target_dir.whole(), dir.whole());
    EXPECT_EQ(cmd.tag_jump_sw, c.tag_jump_sw);
    for (int i = 0; i < kHideEntries; ++i) {
      Field<kHideEntryWidth> e;
      e.set(c.hide[i]);
      EXPECT_EQ(hide.entry[i].whole(), e.whole()) << "hide entry " << i + 1;
    }
  }
}

}  // namespace
}  // namespace zekra
