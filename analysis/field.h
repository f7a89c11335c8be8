// Fixed-width byte fields: space-filled text and zero-filled digit strings.
// Every record of the program is built from these; widths are template arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/word_scan.h"

namespace zekra {

// A text field of exactly N bytes, left-aligned and padded with spaces on the right.
template <std::size_t N>
struct Field {
  static constexpr std::size_t kWidth = N;

  char b[N];  // the bytes of the field, no terminator

  // Sets every byte to c (spaces by default).
  void fill(char c = ' ') { std::memset(b, static_cast<unsigned char>(c), N); }

  // Moves text into the field: a longer text is cut, a shorter one padded with spaces.
  void set(std::string_view text) {
    const std::size_t n = text.size() < N ? text.size() : N;
    if (n != 0) std::memcpy(b, text.data(), n);
    if (n < N) std::memset(b + n, ' ', N - n);
  }

  std::string_view whole() const { return {b, N}; }

  // The bytes before the first space; the whole field when it holds none.
  std::string_view upto_space() const {
    std::size_t k = 0;
    for (; k + words::kWordBytes <= N; k += words::kWordBytes) {
      const words::Word space = words::bytes_equal(words::load(b + k), ' ');
      if (space != 0) return {b, k + words::first_flagged(space)};
    }
    for (; k < N; ++k)
      if (b[k] == ' ') return {b, k};
    return {b, N};
  }

  bool blank() const {
    for (char c : b)
      if (c != ' ') return false;
    return true;
  }

  // True when the field holds exactly text followed by spaces only.
  bool holds(std::string_view text) const {
    if (text.size() > N || std::memcmp(b, text.data(), text.size()) != 0) return false;
    for (std::size_t i = text.size(); i < N; ++i)
      if (b[i] != ' ') return false;
    return true;
  }

  // Whole-field comparison, byte by byte.
  bool operator==(const Field& o) const { return std::memcmp(b, o.b, N) == 0; }
};

// Stores the last N decimal digits of value, zero-filled.
template <std::size_t N>
void set_digits(Field<N>& f, std::uint64_t value) {
  for (std::size_t i = N; i-- > 0;) {
    f.b[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// The value of a digit field; a non-digit byte counts as 0.
template <std::size_t N>
std::uint32_t digits_value(const Field<N>& f) {
  std::uint32_t v = 0;
  for (char c : f.b)
    v = v * 10 + ((c >= '0' && c <= '9') ? static_cast<std::uint32_t>(c - '0') : 0);
  return v;
}

}  // namespace zekra
