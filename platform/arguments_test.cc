// Tests of both forms of the command-line text: the arguments joined by single spaces with the
// leading spaces removed, the command line without its program name, and the cut at capacity.
#include "platform/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zekra {
namespace {

// Drives joined_arguments and text_after_program_name directly with literal inputs, so both forms
// are checked whatever system runs the tests. The joining tests go through text_of, which builds
// an argv with a command name in slot 0 and returns just the bytes counted. The command-line tests
// pass one whole string and compare what remains after the name. Neither function ends its output
// with a null byte, so each result is built from the returned count.
std::string text_of(std::vector<std::string> args, std::size_t cap = 128) {
  std::vector<char*> argv;
  std::string command = "zekra";
  argv.push_back(command.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string out(cap + 8, '#');
  const std::size_t n =
      joined_arguments(static_cast<int>(args.size()) + 1, argv.data(), out.data(), cap);
  EXPECT_LE(n, cap);
  EXPECT_EQ(out.substr(cap), std::string(8, '#'));  // nothing written past the capacity
  return out.substr(0, n);
}

TEST(JoinedArgumentsTest, ArgumentsJoined) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  const std::string a100(100, 'A');
  // At the default capacity of 128, two 100-byte arguments give 100 + 1 + 27 bytes. With 127 bytes
  // the separator takes the last place and "D" is lost; with 128 the loop ends before adding a
  // separator.
  const Case cases[] = {
      {{}, ""},
      {{"X.PLI"}, "X.PLI"},
      {{"SRC\\P*.PLI", "/T", "/H:A,B"}, "SRC\\P*.PLI /T /H:A,B"},
      {{"  X.PLI", "/T"}, "X.PLI /T"},
      {{"", "X.PLI"}, "X.PLI"},
      {{"   ", "X.PLI"}, "X.PLI"},
      {{"   "}, ""},
      {{"A  B"}, "A  B"},
      {{"A", "", "B"}, "A  B"},
      {{"A", " B"}, "A  B"},
      {{a100, a100}, a100 + " " + a100.substr(0, 27)},
      {{std::string(127, 'C'), "D"}, std::string(127, 'C') + " "},
      {{std::string(128, 'C'), "D"}, std::string(128, 'C')},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets make empty arguments and leading spaces visible in a failure message.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(text_of(c.args), c.text) << shown;
  }
}

TEST(JoinedArgumentsTest, SmallCapacity) {
  // Three letters and the separator leave room for one byte of the second argument.
  EXPECT_EQ(text_of({"ABC", "DEF"}, 5), "ABC D");
  EXPECT_EQ(text_of({"ABC", "DEF"}, 0), "");
}

struct CommandLineCase {
  std::string whole;  // the process's command line
  std::string text;   // the expected command-line text
};

TEST(TextAfterProgramName, RemovesTheProgramNameAndTheSpacesAfterIt) {
  // An unclosed quote keeps every later space inside the name, so nothing is left to copy.
  const CommandLineCase cases[] = {
      {"zekra X.PLI /T", "X.PLI /T"},
      {"zekra.exe    X.PLI  /T  ", "X.PLI  /T  "},
      {R"("C:\Program Files\ZEKRA\zekra.exe" SRC\P*.PLI)", R"(SRC\P*.PLI)"},
      {R"(C:\Pro"gram Fi"les\zekra.exe X.PLI)", "X.PLI"},
      {"zekra\tX.PLI", "X.PLI"},
      {R"(zekra "A B.PLI" /H:"S1")", R"("A B.PLI" /H:"S1")"},
      {"zekra", ""},
      {"zekra    ", ""},
      {R"("C:\unclosed quote\zekra.exe X.PLI)", ""},
      {"zekra \x83\x5C.PLI /T", "\x83\x5C.PLI /T"},  // a Shift-JIS name passes unchanged
  };
  for (const auto& c : cases) {
    char out[128];
    const std::size_t n = text_after_program_name(c.whole.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.text) << c.whole;
  }
}

TEST(TextAfterProgramName, CopiesNoMoreThanTheCapacity) {
  const std::string args(200, 'A');
  // The extra byte past the capacity given holds a marker that an overrun would change.
  char out[129];
  out[128] = '#';
  EXPECT_EQ(text_after_program_name(("zekra " + args).c_str(), out, 128), 128u);
  EXPECT_EQ(std::string(out, 128), args.substr(0, 128));
  EXPECT_EQ(out[128], '#');
}

}  // namespace
}  // namespace zekra
