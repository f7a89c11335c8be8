// Tests of the command-line text on POSIX systems: the arguments joined by single spaces,
// the leading spaces of the whole text removed, and the cut at the caller's capacity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/arguments.h"

namespace zekra {
namespace {

std::string text_of(std::vector<std::string> args, std::size_t cap = 128) {
  std::vector<char*> argv;
  std::string command = "zekra";
  argv.push_back(command.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string out(cap + 8, '#');
  const std::size_t n =
      command_line_text(static_cast<int>(args.size()) + 1, argv.data(), out.data(), cap);
  EXPECT_LE(n, cap);
  EXPECT_EQ(out.substr(cap), std::string(8, '#'));  // nothing written past the capacity
  return out.substr(0, n);
}

TEST(CommandLineTextTest, ArgumentsJoined) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  const std::string a100(100, 'A');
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
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(text_of(c.args), c.text) << shown;
  }
}

TEST(CommandLineTextTest, SmallCapacity) {
  EXPECT_EQ(text_of({"ABC", "DEF"}, 5), "ABC D");
  EXPECT_EQ(text_of({"ABC", "DEF"}, 0), "");
}

}  // namespace
}  // namespace zekra
