// Tests of the eight-byte tests: the flags against a byte-by-byte look at random words made
// of the bytes that matter, and the first and last positions in memory.
#include "analysis/word_scan.h"

#include <gtest/gtest.h>

#include <random>

namespace zekra::words {
namespace {

// Eight bytes drawn from a few that the tests look for, and their neighbours.
void random_bytes(std::mt19937& rng, char* b) {
  const char pool[] = {'\0', '\x01', '\x1F', ' ', '!', 'L', 'O', 'C', '\x80', '\xE0', '\xFF'};
  for (int i = 0; i < 8; ++i) b[i] = pool[rng() % sizeof pool];
}

// The index of the first flagged byte in memory, 8 when there is none.
std::size_t first_of(Word flags) {
  return flags == 0 ? 8 : first_flagged(flags);
}

TEST(WordScanTest, FirstFlagIsTheFirstByteFound) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 20000; ++round) {
    char b[9];
    random_bytes(rng, b);
    b[8] = rng() % 2 ? 'L' : 'C';
    const Word x = load(b), y = load(b + 1);
    std::size_t zero = 8, space = 8, below = 8, ll = 8, oc = 8;
    for (std::size_t i = 8; i-- > 0;) {
      const unsigned char c = static_cast<unsigned char>(b[i]);
      if (c == 0) zero = i;
      if (c == ' ') space = i;
      if (c < 0x20) below = i;
      if (b[i] == 'L' && b[i + 1] == 'L') ll = i;
      if (b[i] == 'O' && b[i + 1] == 'C') oc = i;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(first_of(zero_bytes(x)), zero);
    EXPECT_EQ(first_of(bytes_equal(x, ' ')), space);
    EXPECT_EQ(first_of(bytes_below_space(x)), below);
    EXPECT_EQ(first_of(pairs_equal(x, y, 'L', 'L')), ll);
    EXPECT_EQ(first_of(pairs_equal(x, y, 'O', 'C')), oc);
    EXPECT_EQ(first_of(bytes_below_space(x) | pairs_equal(x, y, 'L', 'L')), std::min(below, ll));
    // The exact form flags every zero byte and nothing else, on either byte order.
    for (std::size_t i = 0; i < 8; ++i) {
      const Word flag = zero_bytes_exact(x) >> (8 * i) & 0x80;
      EXPECT_EQ(flag != 0, (x >> (8 * i) & 0xFF) == 0) << "byte of value " << i;
    }
  }
}

TEST(WordScanTest, ThroughTheLastNonzeroByte) {
  for (std::size_t last = 0; last < 8; ++last) {
    char b[8] = {};
    b[last] = 'X';
    if (last > 0) b[0] = 'Y';
    EXPECT_EQ(through_last_nonzero(load(b)), last + 1);
  }
}

}  // namespace
}  // namespace zekra::words
