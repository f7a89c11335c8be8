// Tokens: one pass over the bytes with a class per byte; comments and strings skipped whole
// with memchr, blanks eight at a time.
#include "program/tokens.h"

#include <array>
#include <bit>
#include <cstring>

namespace zekra::program {

namespace {

enum Class : std::uint8_t {
  kSpace,    // separates tokens
  kLineEnd,  // LF: separates tokens and counts a line
  kLetter,   // begins a name
  kDigit,    // begins a number
  kQuote,    // begins a string
  kSlash,    // an operator, or the start of a comment
  kOp,       // an operator of its own
};

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x21 || c >= 0x80)
      t[c] = kSpace;
    else
      t[c] = kOp;
  }
  t['\n'] = kLineEnd;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kLetter;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kLetter;
  for (char c : {'_', '$', '#', '@'}) t[static_cast<unsigned char>(c)] = kLetter;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  t['\''] = kQuote;
  t['"'] = kQuote;
  t['/'] = kSlash;
  return t;
}
constexpr std::array<std::uint8_t, 256> kClass = make_classes();

// Bytes that continue a name (also a number's letters and digits).
constexpr std::array<bool, 256> make_name_bytes(bool number) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = kClass[c] == kLetter || kClass[c] == kDigit;
  if (number) t['.'] = true;
  return t;
}
constexpr std::array<bool, 256> kNameByte = make_name_bytes(false);
constexpr std::array<bool, 256> kNumberByte = make_name_bytes(true);

inline unsigned char byte(const char* p) {
  return static_cast<unsigned char>(*p);
}

// Eight bytes at a time, one bit per byte (its high bit): the bytes of w that do not
// continue a name. A byte of w is v + h with h its high bit; with h clear, v + k stays
// within its byte for every k <= 0x80, so each range test below is exact per byte.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;

constexpr std::uint64_t at_least(std::uint64_t v, unsigned lo) {
  return v + kOnes * (0x80u - lo);
}
constexpr std::uint64_t within(std::uint64_t v, unsigned lo, unsigned hi) {
  return at_least(v, lo) & ~at_least(v, hi + 1);
}
constexpr std::uint64_t equal(std::uint64_t v, unsigned c) {
  const std::uint64_t x = v ^ (kOnes * c);
  return ~((x + kOnes * 0x7Fu) | x);
}
constexpr std::uint64_t non_name_bytes(std::uint64_t w) {
  const std::uint64_t v = w & ~kHigh;
  const std::uint64_t name = within(v | (kOnes * 0x20u), 'a', 'z') | within(v, '0', '9') |
                             within(v, '#', '$') | equal(v, '@') | equal(v, '_');
  return ~(name & ~w) & kHigh;
}

// Just past the name bytes from p on (p < e).
inline const char* name_end(const char* p, const char* e) {
  if constexpr (std::endian::native == std::endian::little) {
    while (e - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t stop = non_name_bytes(w);
      if (stop != 0) return p + (std::countr_zero(stop) >> 3);
      p += 8;
    }
  }
  while (p < e && kNameByte[byte(p)]) ++p;
  return p;
}

// Counts the line ends in [p, e).
int count_lines(const char* p, const char* e) {
  int n = 0;
  while (p < e) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
    if (!lf) break;
    ++n;
    p = static_cast<const char*>(lf) + 1;
  }
  return n;
}

// The end of a comment that begins at p: just past "*/", or nullptr when the piece ends first.
// "*/" never runs over a line end, which a piece holds as LF or ends at.
const char* comment_end(const char* p, const char* e) {
  while (p < e) {
    const void* star = std::memchr(p, '*', static_cast<std::size_t>(e - p));
    if (!star) return nullptr;
    p = static_cast<const char*>(star) + 1;
    if (p < e && *p == '/') return p + 1;
  }
  return nullptr;
}

// The end of a string whose text begins at p: just past its closing quote and suffix letters,
// or nullptr when the piece ends first. A doubled quote stands for itself.
const char* string_end(const char* p, const char* e, char quote) {
  while (p < e) {
    const void* q = std::memchr(p, quote, static_cast<std::size_t>(e - p));
    if (!q) return nullptr;
    p = static_cast<const char*>(q) + 1;
    if (p < e && *p == quote) {
      ++p;
      continue;
    }
    while (p < e && kNameByte[byte(p)]) ++p;
    return p;
  }
  return nullptr;
}

}  // namespace

int Tokenizer::feed(std::string_view piece, int line) {
  const char* p = piece.data();
  const char* const e = p + piece.size();
  if (state_ == State::kComment) {
    const char* end = comment_end(p, e);
    line += count_lines(p, end ? end : e);
    if (!end) return line;
    p = end;
    state_ = State::kCode;
  } else if (state_ == State::kString) {
    const char* end = string_end(p, e, quote_);
    line += count_lines(p, end ? end : e);
    if (!end) return line;
    p = end;
    state_ = State::kCode;
  }
  while (p < e) {
    unsigned char c = byte(p);
    // A single space between two tokens is the most common byte of all: passed over here
    // rather than through the switch.
    if (c == ' ') {
      if (++p == e) break;
      c = byte(p);
    }
    switch (kClass[c]) {
      case kSpace:
        // Runs of blanks are common (indentation, fixed-form padding): eight at a time.
        ++p;
        while (e - p >= 8) {
          std::uint64_t w;
          std::memcpy(&w, p, 8);
          if (w != 0x2020202020202020ull) break;
          p += 8;
        }
        while (p < e && kClass[byte(p)] == kSpace) ++p;
        break;
      case kLineEnd:
        ++p;
        ++line;
        break;
      case kLetter: {
        const char* s = p;
        p = name_end(p + 1, e);
        const std::string_view text(s, static_cast<std::size_t>(p - s));
        push({s, static_cast<std::uint32_t>(text.size()), line, names_.intern(text, e),
              TokenKind::kName, 0});
        break;
      }
      case kDigit: {
        const char* s = p++;
        while (p < e && kNumberByte[byte(p)]) ++p;
        push({s, static_cast<std::uint32_t>(p - s), line, 0, TokenKind::kNumber, 0});
        break;
      }
      case kQuote: {
        const char* s = p;
        const char* end = string_end(p + 1, e, static_cast<char>(c));
        push({s, 1, line, 0, TokenKind::kString, 0});
        if (!end) {
          state_ = State::kString;
          quote_ = static_cast<char>(c);
          open_line_ = line;
          return line + count_lines(p, e);
        }
        line += count_lines(p, end);
        p = end;
        break;
      }
      case kSlash:
        if (p + 1 < e && p[1] == '*') {
          const int at = line;
          const char* end = comment_end(p + 2, e);
          if (!end) {
            state_ = State::kComment;
            open_line_ = at;
            return line + count_lines(p, e);
          }
          line += count_lines(p, end);
          p = end;
          break;
        }
        [[fallthrough]];
      default:
        if (c == ';') {
          hand_over();
        } else {
          if (c == '(') {
            open_parens_.push_back(static_cast<std::uint32_t>(count_));
          } else if (c == ')' && !open_parens_.empty()) {
            tokens_[open_parens_.back()].id = static_cast<std::uint32_t>(count_);
            open_parens_.pop_back();
          }
          push({p, 1, line, 0, TokenKind::kOperator, static_cast<char>(c)});
        }
        ++p;
        break;
    }
  }
  return line;
}

void Tokenizer::finish(std::vector<Diagnostic>& diagnostics) {
  if (count_ != 0) hand_over();
  if (state_ == State::kComment)
    diagnostics.push_back({-1, open_line_, "unterminated comment"});
  else if (state_ == State::kString)
    diagnostics.push_back({-1, open_line_, "unterminated string"});
}

}  // namespace zekra::program
