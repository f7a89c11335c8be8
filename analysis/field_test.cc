// Tests of the fixed-width field type: cutting, padding, "up to the first space",
// whole-field comparison and the digit forms that wrap to their last digits.
#include "analysis/field.h"

#include <gtest/gtest.h>

namespace zekra {
namespace {

TEST(FieldTest, SetCutsAndPads) {
  struct Case {
    std::string_view text;
    std::string_view whole;
    std::string_view upto_space;
  };
  const Case cases[] = {
      {"", "     ", ""},           {"AB", "AB   ", "AB"},
      {"ABCDE", "ABCDE", "ABCDE"}, {"ABCDEFG", "ABCDE", "ABCDE"},
      {"A B", "A B  ", "A"},       {" AB", " AB  ", ""},
  };
  for (const Case& c : cases) {
    Field<5> f;
    f.set(c.text);
    EXPECT_EQ(f.whole(), c.whole) << c.text;
    EXPECT_EQ(f.upto_space(), c.upto_space) << c.text;
  }
}

TEST(FieldTest, HoldsComparesTheWholeField) {
  Field<8> f;
  f.set("PROC");
  EXPECT_TRUE(f.holds("PROC"));
  EXPECT_FALSE(f.holds("PRO"));
  EXPECT_FALSE(f.holds("PROCX"));
  EXPECT_FALSE(f.holds("proc"));
  f.set("PROC   X");
  EXPECT_FALSE(f.holds("PROC"));
  Field<8> g;
  g.set("PROC");
  EXPECT_FALSE(f == g);
  f.set("PROC");
  EXPECT_TRUE(f == g);
}

TEST(FieldTest, DigitsKeepTheirLastDigits) {
  struct Case {
    std::uint64_t value;
    std::string_view digits;
  };
  const Case cases[] = {
      {0, "00000"}, {7, "00007"}, {99999, "99999"}, {100000, "00000"}, {123456, "23456"}};
  for (const Case& c : cases) {
    Field<5> f;
    set_digits(f, c.value);
    EXPECT_EQ(f.whole(), c.digits) << c.value;
    EXPECT_EQ(digits_value(f), c.value % 100000);
  }
}

}  // namespace
}  // namespace zekra
