// Tests of the Windows command-line text: the program name, quoted or not, and the spaces
// after it removed from the process's command line, everything else kept as it stands.
#include <gtest/gtest.h>

#include <string>

#include "platform/arguments.h"

namespace zekra {
namespace {

struct CommandLineCase {
  std::string whole;  // the process's command line
  std::string text;   // the expected command-line text
};

TEST(TextAfterProgramName, RemovesTheProgramNameAndTheSpacesAfterIt) {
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
  char out[129];
  out[128] = '#';
  EXPECT_EQ(text_after_program_name(("zekra " + args).c_str(), out, 128), 128u);
  EXPECT_EQ(std::string(out, 128), args.substr(0, 128));
  EXPECT_EQ(out[128], '#');
}

}  // namespace
}  // namespace zekra
