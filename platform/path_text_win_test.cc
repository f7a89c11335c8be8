// Tests of paths turned into UTF-8 on Windows: names of the Japanese code page, and bytes
// that are no text of it, which stay as they are.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/path_text.h"

namespace zekra {
namespace {

TEST(PathAsUtf8, NamesOfTheCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "the system code page is " << GetACP() << ", not 932";
  const struct {
    std::string path;  // as the system gives it
    std::string utf8;  // as the views show it
  } cases[] = {
      {"src\\PAY.PLI", "src\\PAY.PLI"},
      {"src/\x8B\x8B\x97\x5E.PLI", "src/\xE7\xB5\xA6\xE4\xB8\x8E.PLI"},  // src/給与.PLI
      {"\x83\x5C\\A.PLI", "\xE3\x82\xBD\\A.PLI"},                        // ソ\A.PLI
      {"\xB1\xB2.PLI", "\xEF\xBD\xB1\xEF\xBD\xB2.PLI"},                  // half-width ｱｲ.PLI
      {"bad\x81.PLI", "bad\x81.PLI"},  // a first byte without its second: kept
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(path_as_utf8(c.path), c.utf8) << c.path;
}

}  // namespace
}  // namespace zekra
