// Tests of the program form's command line: which form a line is in, the options in every
// spelling getopt_long takes, and the one-line messages of a bad line.
#include "driver/program_command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "io/memory_io_test.h"

namespace zekra {
namespace {

// The views point at string literals, which last as long as the program, so the vector stays valid
// after the initializer list is gone.
std::vector<std::string_view> words(std::initializer_list<std::string_view> w) {
  return w;
}

// A single dash word anywhere decides the form: "*.PLI /T" is a report line, and adding "-T" makes
// it a program line. "--version" stays with the report form only while it stands alone; with
// "a.pli" beside it the line changes form. A bare "-" counts as a dash word too.
TEST(IsProgramForm, AnArgumentWithADashUnlessVersionAlone) {
  struct Case {
    std::vector<const char*> argv;  // argv[1] onwards
    bool program;                   // in the program form
  };
  const Case cases[] = {
      {{}, false},
      {{"*.PLI"}, false},
      {{"*.PLI", "/T", "/H:A"}, false},
      {{"/?"}, false},
      {{"--version"}, false},
      {{"--version", "a.pli"}, true},
      {{"--help"}, true},
      {{"-h"}, true},
      {{"*.PLI", "/T", "-T"}, true},
      {{"src", "--format=json"}, true},
      {{"-"}, true},
  };
  for (const Case& c : cases) {
    // The command name goes in front so that the row's words start at argv[1], as in main. No null
    // pointer follows the last word here, so is_program_form has to keep to argc. The casts only
    // fit main's parameter type: the words are literals and must not be written to.
    std::vector<char*> argv{const_cast<char*>("zekra")};
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    // The row without arguments has no first word to print, hence "(none)".
    EXPECT_EQ(is_program_form(static_cast<int>(argv.size()), argv.data()), c.program)
        << (c.argv.empty() ? "(none)" : c.argv[0]);
  }
}

// Options and operands are mixed on purpose: operands keep their order wherever options stand
// between them, and a value is taken after "=", from the next word, or joined to a short option as
// in "-j4".
TEST(ProgramCommandLine, OptionsInEverySpellingAndOperandsInOrder) {
  ProgramOptions o;
  std::string error;
  ASSERT_EQ(parse_program_command_line(words({"src",
                                              "--root=MAIN",
                                              "--root",
                                              "Sub",
                                              "--format",
                                              "json",
                                              "a.pli",
                                              "--hide=A,,B",
                                              "--hide",
                                              "C",
                                              "--depth=3",
                                              "--brief",
                                              "-T",
                                              "--encoding=shift-jis",
                                              "--margins=2,72",
                                              "-o",
                                              "out.json",
                                              "-j4",
                                              "--",
                                              "-x.pli",
                                              "/T"}),
                                       o, error),
            ProgramCommand::kRun)
      << error;
  // Repeating --root adds to the list. "Sub" was a separate word, so its place here, and its
  // absence from the operands, shows that the option consumed it.
  EXPECT_EQ(o.request.roots, (std::vector<std::string>{"MAIN", "Sub"}));
  EXPECT_TRUE(o.request.callers.empty());
  // One --depth=3 fills two fields, because the run passes request to select_part and text to
  // write_text; setting only one would leave the selection and the text view at odds.
  EXPECT_EQ(o.request.depth, 3);
  EXPECT_EQ(o.text.depth, 3);
  EXPECT_EQ(o.format, ViewFormat::kJson);
  // "A,,B" is split at the commas and the empty name between them is dropped; the second --hide
  // then appends "C" instead of replacing the list.
  EXPECT_EQ(o.hide, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(o.text.brief);
  EXPECT_TRUE(o.text.tag_jump);
  EXPECT_EQ(o.text.encoding, program::Encoding::kShiftJis);
  EXPECT_FALSE(o.margins.automatic);
  EXPECT_EQ(o.margins.margins.left, 2);
  EXPECT_EQ(o.margins.margins.right, 72);
  EXPECT_EQ(o.output, "out.json");
  EXPECT_EQ(o.jobs, 4);
  // After "--" everything is an operand, a report-form word included.
  EXPECT_EQ(o.operands, (std::vector<std::string>{"src", "a.pli", "-x.pli", "/T"}));
}

// In "-To" the T takes no value, so o follows in the same word and takes "v.json" from the next
// one. Long names may be cut short while only one option matches, as with "--form", "--call" and
// "--mar".
TEST(ProgramCommandLine, DefaultsBundlesAndPrefixes) {
  ProgramOptions o;
  std::string error;
  ASSERT_EQ(parse_program_command_line(words({"-To", "v.json", "x", "--form=dot", "--call=Q",
                                              "--mar=auto", "--jobs=1", "-"}),
                                       o, error),
            ProgramCommand::kRun)
      << error;
  EXPECT_TRUE(o.text.tag_jump);
  EXPECT_EQ(o.output, "v.json");
  EXPECT_EQ(o.format, ViewFormat::kDot);
  EXPECT_EQ(o.request.callers, (std::vector<std::string>{"Q"}));
  EXPECT_TRUE(o.margins.automatic);
  EXPECT_EQ(o.jobs, 1);
  // No --depth was given. The default lies outside the accepted values, since 0 is itself a depth
  // a user may ask for.
  EXPECT_EQ(o.request.depth, -1);
  EXPECT_FALSE(o.text.brief);
  EXPECT_EQ(o.text.encoding, program::Encoding::kUtf8);
  // A bare "-" is kept as an operand, although it also counts as a dash word when the form is
  // chosen.
  EXPECT_EQ(o.operands, (std::vector<std::string>{"x", "-"}));

  // The options object still holds the first line's values. The operands must come out as "a"
  // alone, not "x", "-", "a", so parsing may not append to what an earlier call left.
  ASSERT_EQ(
      parse_program_command_line(words({"--tree", "a", "--margins=1,0", "-j", "16"}), o, error),
      ProgramCommand::kRun);
  EXPECT_EQ(o.format, ViewFormat::kText);
  EXPECT_EQ(o.margins.margins.left, 1);
  // Zero on the right stands for no right margin, so 1,0 is accepted although the right number is
  // below the left.
  EXPECT_EQ(o.margins.margins.right, 0);
  EXPECT_EQ(o.jobs, 16);
  EXPECT_EQ(o.operands, (std::vector<std::string>{"a"}));

  // A number too large for the counts is as good as the largest.
  ASSERT_EQ(parse_program_command_line(words({"a", "--depth=99999999999", "-j",
                                              "99999999999999999999999", "--margins=1,4294967296"}),
                                       o, error),
            ProgramCommand::kRun);
  // 99999999999 is above INT_MAX, and the -j value is too long even for 64 bits, so the clamp has
  // to work while digits are read or on a reported overflow, not on a finished number.
  EXPECT_EQ(o.request.depth, INT_MAX);
  EXPECT_EQ(o.jobs, INT_MAX);
  // 4294967296 is 2 to the 32nd: cut to 32 bits it would become 0, which would silently mean no
  // right margin.
  EXPECT_EQ(o.margins.margins.right, INT_MAX);
}

// Help is found after an unknown option, inside a bundle ("-Th") and as a prefix. "--he" is the
// shortest prefix that works, since "--h" would also fit --hide.
TEST(ProgramCommandLine, HelpWinsWhereverItStandsAndVersionIsShown) {
  ProgramOptions o;
  std::string error;
  EXPECT_EQ(parse_program_command_line(words({"--bogus", "a", "--help"}), o, error),
            ProgramCommand::kHelp);
  EXPECT_EQ(parse_program_command_line(words({"-Th"}), o, error), ProgramCommand::kHelp);
  EXPECT_EQ(parse_program_command_line(words({"--he"}), o, error), ProgramCommand::kHelp);
  // With an operand beside it, --version reaches this parser; alone, is_program_form leaves it to
  // the report form.
  EXPECT_EQ(parse_program_command_line(words({"--version", "a.pli"}), o, error),
            ProgramCommand::kVersion);
  // After "--" a "-h" is a file name.
  EXPECT_EQ(parse_program_command_line(words({"--", "-h"}), o, error), ProgramCommand::kRun);
}

// Rows with a fault expect the exact text, so rewording a message in the parser means changing its
// row here.
TEST(ProgramCommandLine, EveryBadLineGetsOneMessageNamingTheWord) {
  struct Case {
    std::vector<std::string_view> args;
    // An empty message marks a line that must be accepted, placed beside the faulty ones to show
    // where the limit lies: margins 5,5 pass while 72,2 do not.
    std::string_view message;
  };
  // Messages quote the option as it was typed, '-j' in one row and '--jobs' in another, and the
  // report-form word in its own case, '/T' or '/t'. The last row also lacks an operand, yet the
  // unknown option is what gets reported: a missing operand is named only when the options
  // themselves are sound.
  const Case cases[] = {
      {{"--bogus", "a"}, "unrecognized option '--bogus'"},
      {{"--", "a", "--x"}, ""},  // fine: after "--" nothing is an option
      {{"-x", "a"}, "invalid option -- 'x'"},
      {{"-Tq", "a"}, "invalid option -- 'q'"},
      {{"a", "--t"}, "option '--t' is ambiguous; possibilities: '--tree' '--tag-jump'"},
      {{"a", "--tree=x"}, "option '--tree' doesn't allow an argument"},
      {{"a", "--depth"}, "option '--depth' requires an argument"},
      {{"a", "-o"}, "option requires an argument -- 'o'"},
      {{"a", "--depth=x"}, "invalid argument 'x' for '--depth': a number of 0 or more"},
      {{"a", "--depth=-1"}, "invalid argument '-1' for '--depth': a number of 0 or more"},
      {{"a", "-j", "0"}, "invalid argument '0' for '-j': a number of 1 or more"},
      {{"a", "--jobs=two"}, "invalid argument 'two' for '--jobs': a number of 1 or more"},
      {{"a", "--format=xml"}, "invalid argument 'xml' for '--format': text, dot or json"},
      {{"a", "--encoding=latin1"},
       "invalid argument 'latin1' for '--encoding': utf-8 or shift-jis"},
      {{"a", "--output="}, "invalid argument '' for '--output': a file name"},
      {{"a", "--root="}, "invalid argument '' for '--root': a name"},
      {{"a", "--callers", ""}, "invalid argument '' for '--callers': a name"},
      {{"a", "--margins=72,2"},
       "invalid argument '72,2' for '--margins': auto, or L,R with 1 <= L <= R, or R = 0 for "
       "no right margin"},
      {{"a", "--margins=0,0"},
       "invalid argument '0,0' for '--margins': auto, or L,R with 1 <= L <= R, or R = 0 for "
       "no right margin"},
      {{"a", "--margins=2"},
       "invalid argument '2' for '--margins': auto, or L,R with 1 <= L <= R, or R = 0 for "
       "no right margin"},
      {{"a", "--margins=5,5"}, ""},  // fine: one column of text
      // --version shows the banner only on a line that is otherwise sound.
      {{"--version", "--bogus", "a"}, "unrecognized option '--bogus'"},
      {{"a", "--callers=X", "--tree"},
       "--callers cannot be combined with --tree: one view per run"},
      {{"--root=A", "a", "--callers=X"},
       "--callers cannot be combined with --root: one view per run"},
      {{"*.PLI", "/T", "-j2"}, "'/T' is a word of the report form; here it is -T or --tag-jump"},
      {{"*.PLI", "/t", "-j2"}, "'/t' is a word of the report form; here it is -T or --tag-jump"},
      {{"-T", "*.PLI", "/h:SUB98,SUB99"},
       "'/h:SUB98,SUB99' is a word of the report form; here it is --hide=SUB98,SUB99"},
      {{"--tree"}, "missing operand: a source file, a directory or a pattern"},
      {{"-T", "--"}, "missing operand: a source file, a directory or a pattern"},
      // The first fault in the line is the one named.
      {{"--bogus", "-x"}, "unrecognized option '--bogus'"},
  };
  // Options and error are made anew for each row, so a message left by one row cannot satisfy the
  // next.
  for (const Case& c : cases) {
    ProgramOptions o;
    std::string error;
    const ProgramCommand got = parse_program_command_line(c.args, o, error);
    if (c.message.empty()) {
      EXPECT_EQ(got, ProgramCommand::kRun) << c.args[0];
    } else {
      EXPECT_EQ(got, ProgramCommand::kError) << c.message;
      // The text is compared whole, without prefix or line end, because say() in the run adds
      // "zekra: " and the newline.
      EXPECT_EQ(error, c.message);
    }
  }
}

// Only the presence of these pieces is checked, so the help may be reordered or laid out
// differently. A new option needs its spelling added to the list by hand, or its absence from the
// help goes unnoticed.
TEST(ProgramHelp, NamesBothFormsEveryOptionAndTheManual) {
  MemorySink out;
  show_program_help(out);
  for (std::string_view w :
       {"zekra [OPTION]... OPERAND...", "zekra TARGET [/T] [/H:NAME,...]", "--tree",
        "--root=", "--callers=", "--format=", "--hide=", "--depth=", "--brief", "-T, --tag-jump",
        "--encoding=", "--margins=", "-o, --output=", "-j, --jobs=", "-h, --help", "man zekra"}) {
    EXPECT_NE(out.bytes.find(w), std::string::npos) << w;
  }
  // The run writes nothing after the help, so the text has to end its own last line.
  EXPECT_EQ(out.bytes.back(), '\n');
}

}  // namespace
}  // namespace zekra
