// Tests of the Windows system's reason texts: the line end and the closing full stop go, in
// the Japanese code page its ideographic one too.
#include "platform/system_reason_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace zekra {
namespace {

TEST(WithoutFullStop, LineEndAndFullStop) {
  const struct {
    std::string text;  // the system's text
    std::string kept;  // what stays of it
  } cases[] = {
      {"Access is denied.\r\n", "Access is denied"},
      {"No full stop\r\n", "No full stop"},
      {"", ""},
      {".", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text.substr(0, without_full_stop(c.text.data(), c.text.size())), c.kept);
}

TEST(WithoutFullStop, IdeographicFullStopInTheJapaneseCodePage) {
  if (GetACP() != 932) GTEST_SKIP() << "the system code page is " << GetACP() << ", not 932";
  const struct {
    std::string text;  // the system's text
    std::string kept;  // what stays of it
  } cases[] = {
      // "アクセスが拒否されました。" ends in "。" (81 42)
      {"\x83\x41\x83\x4E\x83\x5A\x83\x58\x82\xAA\x8B\x91\x94\xDB\x82\xB3\x82\xEA\x82\xDC\x82"
       "\xB5\x82\xBD\x81\x42\r\n",
       "\x83\x41\x83\x4E\x83\x5A\x83\x58\x82\xAA\x8B\x91\x94\xDB\x82\xB3\x82\xEA\x82\xDC\x82"
       "\xB5\x82\xBD"},
      // "ａB" (82 81, 42): the 81 is a second byte, so 81 42 is no "。"
      {"\x82\x81"
       "B",
       "\x82\x81"
       "B"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text.substr(0, without_full_stop(c.text.data(), c.text.size())), c.kept);
  const std::string denied = system_reason(ERROR_ACCESS_DENIED);
  ASSERT_GE(denied.size(), 2u);
  EXPECT_NE(denied.substr(denied.size() - 2), "\x81\x42");
  EXPECT_NE(denied.back(), '.');
}

}  // namespace
}  // namespace zekra
