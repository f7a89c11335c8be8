// Eight bytes at a time: the tests that find a kind of byte in a 64-bit word, and where in
// memory the first (or last) byte found stands, the same on either byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zekra::words {

using Word = std::uint64_t;

inline constexpr std::size_t kWordBytes = sizeof(Word);
inline constexpr Word kOnes = 0x0101010101010101ull;
inline constexpr Word kHigh = 0x8080808080808080ull;

// c in every byte.
constexpr Word splat(char c) {
  return kOnes * static_cast<unsigned char>(c);
}

// The eight bytes from p, first byte of memory first whatever the byte order.
inline Word load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A flag (the high bit) on every byte of v that is zero, and on no other: no carry crosses
// a byte.
constexpr Word zero_bytes_exact(Word v) {
  return ~(((v & ~kHigh) + ~kHigh) | v | ~kHigh);
}

// A flag on the zero bytes of v, right for the lowest-valued one; a flag above it may be
// wrong, since it needs a borrow from a zero byte below it. One operation fewer.
constexpr Word zero_bytes_lowest(Word v) {
  return (v - kOnes) & ~v & kHigh;
}

// A flag on the bytes of v that are zero; nonzero exactly when one is. The flag on the
// first such byte in memory is always right; flags after it may be wrong, so only the first
// flag of a test (or of several tests or-ed together) is to be used.
constexpr Word zero_bytes(Word v) {
  // On this byte order the lowest-valued byte is the first in memory.
  if constexpr (std::endian::native == std::endian::little) return zero_bytes_lowest(v);
  return zero_bytes_exact(v);
}

// The bytes of x that are c.
constexpr Word bytes_equal(Word x, char c) {
  return zero_bytes(x ^ splat(c));
}

// Range tests on v, a word whose bytes have their high bits clear, one exact flag per byte
// (its high bit): v + k stays within each byte for every k <= 0x80.
// The bytes of v that are lo or more.
constexpr Word at_least(Word v, unsigned lo) {
  return v + kOnes * (0x80u - lo);
}
// The bytes of v from lo to hi.
constexpr Word within(Word v, unsigned lo, unsigned hi) {
  return at_least(v, lo) & ~at_least(v, hi + 1);
}

// The bytes of x below 0x20 (line ends, tabs and the other control bytes), with the same
// promise as zero_bytes.
constexpr Word bytes_below_space(Word x) {
  // A byte below 0x20 borrows in the subtraction; one of 0x80 or more has no flag in ~x.
  if constexpr (std::endian::native == std::endian::little) return (x - splat(' ')) & ~x & kHigh;
  return zero_bytes_exact(x & splat('\xE0'));
}

// The bytes of x that are a and are followed by b, where y holds the bytes after those of x
// (y loaded one byte further on).
constexpr Word pairs_equal(Word x, Word y, char a, char b) {
  return zero_bytes((x ^ splat(a)) | (y ^ splat(b)));
}

// Where in memory the first flagged byte stands, 0 to 7; flags must not be zero.
inline std::size_t first_flagged(Word flags) {
  const int bits = std::endian::native == std::endian::little ? std::countr_zero(flags)
                                                              : std::countl_zero(flags);
  return static_cast<std::size_t>(bits) / 8;
}

// How many bytes of w, from the first in memory, end with its last byte that is not zero,
// 1 to 8; w must not be zero.
inline std::size_t through_last_nonzero(Word w) {
  const int bits =
      std::endian::native == std::endian::little ? std::countl_zero(w) : std::countr_zero(w);
  return kWordBytes - static_cast<std::size_t>(bits) / 8;
}

}  // namespace zekra::words
