// Tokens: blanks, names, comments and strings taken eight bytes at a time, a name's end and
// its first sixteen bytes found in the same words the name table looks it up by.
#include "program/tokens.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "analysis/word_scan.h"
#include "program/statements.h"

namespace zekra::program {

namespace {

using words::at_least;
using words::kHigh;
using words::kOnes;
using words::load;
using words::within;
using words::Word;

enum Class : std::uint8_t {
  kSpace,   // separates tokens (LF too, which also counts a line)
  kLetter,  // begins a name
  kDigit,   // begins a number
  kQuote,   // begins a string
  kSlash,   // an operator, or the start of a comment
  kOp,      // an operator of its own
};

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x21 || c >= 0x80)
      t[c] = kSpace;
    else
      t[c] = kOp;
  }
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

// Letters and digits, with the given bytes beside them.
constexpr std::array<bool, 256> alphanumeric_and(std::string_view more) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  for (char c : more) t[static_cast<unsigned char>(c)] = true;
  return t;
}
// Bytes that continue a name.
constexpr std::array<bool, 256> kNameByte = alphanumeric_and("_$#@");
// Bytes that continue a number ('$', '#' and '@' begin a name after it).
constexpr std::array<bool, 256> kNumberByte = alphanumeric_and("_.");
// Bytes after a string's closing quote that belong to it, as in '1'B and 'C1'X.
constexpr std::array<bool, 256> kStringSuffixByte = alphanumeric_and("");

inline unsigned char byte(const char* p) {
  return static_cast<unsigned char>(*p);
}

// The bytes of v (high bits clear) that are c, every flag exact.
constexpr Word equal(Word v, unsigned c) {
  const Word x = v ^ (kOnes * c);
  return ~((x + kOnes * 0x7Fu) | x);
}

// The bytes of w that do not continue a name.
constexpr Word non_name_bytes(Word w) {
  const Word v = w & ~kHigh;
  const Word name = within(v | (kOnes * 0x20u), 'a', 'z') | within(v, '0', '9') |
                    within(v, '#', '$') | equal(v, '@') | equal(v, '_');
  return ~(name & ~w) & kHigh;
}

// The bytes of w that are no letter, digit or '_': the others that continue a name (#, $ and
// @) are rare enough to be told apart only where they stop this test (see name_stops).
constexpr Word common_name_stops(Word w) {
  const Word v = w & ~kHigh;
  const Word name = within(v | (kOnes * 0x20u), 'a', 'z') | within(v, '0', '9') | equal(v, '_');
  return ~(name & ~w) & kHigh;
}

// The bytes of w at p that do not continue a name, right up to and including the first.
inline Word name_stops(Word w, const char* p) {
  const Word stop = common_name_stops(w);
  if (stop != 0 && kNameByte[byte(p + words::first_flagged(stop))]) [[unlikely]]
    return non_name_bytes(w);
  return stop;
}

// The bytes of w that are no blank: 0x21 to 0x7F.
constexpr Word token_bytes(Word w) {
  return at_least(w & ~kHigh, 0x21) & ~w & kHigh;
}

// The line ends (LF) of w.
constexpr Word line_ends(Word w) {
  return words::zero_bytes_exact(w ^ words::splat('\n'));
}

// All bits of the bytes of a word that stand before its first flagged byte in memory (all of
// them when flags is zero).
inline Word before_first(Word flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return ((flags & (0 - flags)) >> 7) - 1;
  } else {
    if (flags == 0) return ~Word{0};
    const Word top = Word{1} << (63 - std::countl_zero(flags));
    return ~((top << 1) - 1);
  }
}

// All bits of the first n (< 8) bytes of a word in memory.
inline Word first_bytes(std::size_t n) {
  const Word low = (Word{1} << (8 * n)) - 1;
  if constexpr (std::endian::native == std::endian::little) return low;
  return ~(~Word{0} >> (8 * n));
}

// How many bits of flags are set; flags are few here.
inline int flag_count(Word flags) {
  int n = 0;
  for (; flags != 0; flags &= flags - 1) ++n;
  return n;
}

// Just past the name bytes from p on (p <= e).
inline const char* name_end(const char* p, const char* e) {
  while (e - p >= 8) {
    const Word stop = non_name_bytes(load(p));
    if (stop != 0) return p + words::first_flagged(stop);
    p += 8;
  }
  while (p < e && kNameByte[byte(p)]) ++p;
  return p;
}

// A name found: its length and its first sixteen bytes as the name table takes them.
struct NameScan {
  std::size_t size;  // bytes of the name
  Word w0;           // its bytes 0 to 7, zero beyond its end
  Word w1;           // its bytes 8 to 15, zero beyond its end
};

// The name that begins at p (< e) with a letter: its end and first sixteen bytes found in the
// same one or two words; words may be read up to readable (>= e).
inline NameScan scan_name(const char* p, const char* e, const char* readable) {
  const auto room = static_cast<std::size_t>(e - p);
  // Both words within the piece, as for all names but those at its end: a name found in
  // them ends within the piece.
  if (room >= 16) {
    const Word w0 = load(p);
    const Word stop0 = name_stops(w0, p);
    if (stop0 != 0) return {words::first_flagged(stop0), w0 & before_first(stop0), 0};
    const Word w1 = load(p + 8);
    const Word stop1 = name_stops(w1, p + 8);
    if (stop1 != 0) return {8 + words::first_flagged(stop1), w0, w1 & before_first(stop1)};
    return {static_cast<std::size_t>(name_end(p + 16, e) - p), w0, w1};
  }
  // Near the piece's end: the words are read as far as they may be, the name kept within it.
  if (readable - p >= 16) {
    const Word w0 = load(p);
    const Word stop0 = name_stops(w0, p);
    if (stop0 != 0) {
      const std::size_t n = words::first_flagged(stop0);
      if (n <= room) return {n, w0 & before_first(stop0), 0};
    } else {
      const Word w1 = load(p + 8);
      const Word stop1 = name_stops(w1, p + 8);
      if (stop1 != 0) {
        const std::size_t n = 8 + words::first_flagged(stop1);
        if (n <= room) return {n, w0, w1 & before_first(stop1)};
      }
    }
  }
  // Near the end of what may be read: the words taken byte by byte.
  const auto n = static_cast<std::size_t>(name_end(p + 1, e) - p);
  const NameWords w = name_words(p, n);
  return {n, w.w0, w.w1};
}

// The bytes of the last two tokens as feed keeps them, the last in the low byte.
constexpr unsigned last_two(char before, char two_before) {
  return static_cast<unsigned char>(two_before) << 8 | static_cast<unsigned char>(before);
}

// Whether a name after the tokens of prev (as last_two keeps them, with any bits above) is
// qualified: after '.' or '->'.
constexpr bool qualified(unsigned prev) {
  return (prev & 0xFFu) == '.' || (prev & 0xFFFFu) == last_two('>', '-');
}

// Where a scan stopped and how many line ends it passed.
struct Scan {
  const char* end;  // just past what was scanned; nullptr when the piece ended first
  int lines;        // the line ends passed
};

// Just past the spaces (' ' only) from p on, at most e; words may be read up to readable.
inline const char* spaces_end(const char* p, const char* e, const char* readable) {
  while (readable - p >= 8) {
    const Word other = ~words::zero_bytes_exact(load(p) ^ words::splat(' ')) & kHigh;
    if (other != 0) {
      const char* const q = p + words::first_flagged(other);
      return q < e ? q : e;
    }
    p += 8;
    if (p >= e) return e;
  }
  while (p < e && *p == ' ') ++p;
  return p;
}

// Just past the blanks from p on, at most e; words may be read up to readable (>= e).
inline Scan blanks_end(const char* p, const char* e, const char* readable) {
  int lines = 0;
  while (readable - p >= 8) {
    const Word w = load(p);
    const Word stop = token_bytes(w);
    const std::size_t k = stop != 0 ? words::first_flagged(stop) : 8;
    if (k >= static_cast<std::size_t>(e - p)) {
      const auto left = static_cast<std::size_t>(e - p);
      lines += flag_count(line_ends(w) & (left >= 8 ? ~Word{0} : first_bytes(left)));
      return {e, lines};
    }
    lines += flag_count(line_ends(w) & before_first(stop));
    p += k;
    if (stop != 0) return {p, lines};
  }
  for (; p < e && kClass[byte(p)] == kSpace; ++p)
    if (*p == '\n') ++lines;
  return {p, lines};
}

// The end of a comment whose text begins at p: just past "*/". "*/" never runs over a line
// end, which a piece holds as LF or ends at.
Scan comment_end(const char* p, const char* e) {
  int lines = 0;
  while (e - p >= 9) {
    const Word x = load(p);
    const Word found = words::pairs_equal(x, load(p + 1), '*', '/') | words::bytes_equal(x, '\n');
    if (found == 0) {
      p += 8;
      continue;
    }
    p += words::first_flagged(found);
    if (*p != '\n') return {p + 2, lines};
    ++lines;
    ++p;
  }
  for (; p < e; ++p) {
    if (*p == '\n')
      ++lines;
    else if (*p == '*' && p + 1 < e && p[1] == '/')
      return {p + 2, lines};
  }
  return {nullptr, lines};
}

// The end of a string whose text begins at p: just past its closing quote and suffix
// letters. A doubled quote stands for itself.
Scan string_end(const char* p, const char* e, char quote) {
  int lines = 0;
  while (true) {
    // The next quote or line end.
    while (e - p >= 8) {
      const Word x = load(p);
      const Word found = words::bytes_equal(x, quote) | words::bytes_equal(x, '\n');
      if (found != 0) {
        p += words::first_flagged(found);
        break;
      }
      p += 8;
    }
    while (p < e && *p != quote && *p != '\n') ++p;
    if (p == e) return {nullptr, lines};
    if (*p++ == '\n') {
      ++lines;
      continue;
    }
    if (p < e && *p == quote) {
      ++p;
      continue;
    }
    while (p < e && kStringSuffixByte[byte(p)]) ++p;
    return {p, lines};
  }
}

}  // namespace

std::size_t Tokenizer::cover_chains() {
  target_->chains->cover(names_.spelling_count());
  return target_->chains->size();
}

Token* Tokenizer::more_room() {
  auto more = std::make_unique_for_overwrite<Token[]>(2 * room_);
  std::copy(tokens_.get(), tokens_.get() + room_, more.get());
  tokens_ = std::move(more);
  room_ *= 2;
  return tokens_.get();
}

Tokenizer::Mode Tokenizer::settle(std::uint32_t n) {
  const Token* const t = tokens_.get();
  // NAME(...) =, an element assigned, the most common unit told here: streamed from NAME,
  // as settle_early would tell from the unit's start.
  const std::uint32_t u = settling_.unit;
  // NAME:, a label: the unit after it begins, read once its first two tokens have come.
  if (settling_.phase == Settling::Phase::kUnit && n == u + 2 && t[u + 1].op == ':' &&
      t[u].kind == TokenKind::kName) {
    settling_.unit = u + 2;
    settling_.wake = u + 4;
    return Mode::kDeciding;
  }
  // ON NAME(...) NAME, the NAME no SNAP or SYSTEM: the unit begins at that name, as
  // settle_early would tell.
  const std::uint32_t at = settling_.at;
  if (settling_.phase == Settling::Phase::kOnList && n >= at + 4 && t[at + 1].op == '(' &&
      t[at + 1].id == n - 2 && t[n - 1].kind == TokenKind::kName &&
      t[at].kind == TokenKind::kName && names_.folded_of(t[n - 1].id) != kwSnap &&
      names_.folded_of(t[n - 1].id) != kwSystem) {
    settling_.at = n - 1;
    settling_.unit = n - 1;
    settling_.phase = Settling::Phase::kUnit;
    settling_.wake = n + 1;
    return Mode::kDeciding;
  }
  const bool element = settling_.phase == Settling::Phase::kUnit && n >= u + 4 &&
                       t[n - 1].op == '=' && t[u].kind == TokenKind::kName && t[u + 1].op == '(' &&
                       t[u + 1].id == n - 2 && names_.folded_of(t[u].id) != kwIf;
  if (element) {
    settling_.from = u;
    settling_.call = -1;
  }
  const Settled settled = element ? Settled::kStreamed : settle_early(t, n, names_, settling_);
  if (settled == Settled::kNotYet)
    return settling_.phase == Settling::Phase::kCondition ? Mode::kThen : Mode::kDeciding;
  if (settled == Settled::kGathered) return Mode::kGathering;
  target_->chains->cover(names_.spelling_count());
  start_stream(t, n, settling_, *target_, streamed_);
  if (condition_streamed_) streamed_.first_use = first_use_;
  before_ = t[n - 1].op;
  two_before_ = n > 1 ? t[n - 2].op : 0;
  open_parens_.clear();
  return Mode::kStreaming;
}

Tokenizer::Mode Tokenizer::then_at(std::size_t k) {
  settling_.ranges.emplace_back(settling_.condition, static_cast<std::uint32_t>(k));
  settling_.unit = static_cast<std::uint32_t>(k + 1);
  settling_.phase = Settling::Phase::kUnit;
  settling_.wake = static_cast<std::uint32_t>(k + 3);
  return Mode::kDeciding;
}

int Tokenizer::feed(std::string_view piece, int line, const char* readable) {
  const char* p = piece.data();
  const char* const e = p + piece.size();
  if (readable == nullptr || readable < e) readable = e;
  if (state_ != State::kCode) {
    const Scan s = state_ == State::kComment ? comment_end(p, e) : string_end(p, e, quote_);
    line += s.lines;
    if (!s.end) return line;
    p = s.end;
    state_ = State::kCode;
  }
  // The statement's tokens are written through locals, which no store of a token may change.
  // The count is kept as a number, which the checks after each token compare at no cost.
  Token* base = tokens_.get();
  std::size_t n = count_;
  std::size_t cap = room_;
  auto push = [&](const Token& t) {
    if (n == cap) {
      base = more_room();
      cap = room_;
    }
    base[n++] = t;
  };
  auto count = [&] { return n; };
  // While a statement is streamed, its names go straight into the chains; the mode, the use
  // order and the bytes of the two last tokens are kept in locals meanwhile.
  Mode mode = mode_;
  // The bytes of the last two tokens (0 for no operator): the last one in the low byte.
  unsigned prev = last_two(before_, two_before_);
  ReferenceChains* const chains = target_ != nullptr ? target_->chains : nullptr;
  // The spellings the chains have room for at least (they only grow).
  std::size_t covered = chains != nullptr ? chains->size() : 0;
  std::uint32_t order = mode >= Mode::kStreaming && target_ != nullptr ? target_->next_use : 0;
  auto keep = [&] {
    count_ = count();
    mode_ = mode;
    before_ = static_cast<char>(prev);
    two_before_ = static_cast<char>(prev >> 8);
    if (mode >= Mode::kStreaming) target_->next_use = order;
  };
  // After a token gathered while deciding: settles the statement if it can; once it is
  // streamed, its tokens so far are done with.
  auto decide = [&] {
    mode = settle(static_cast<std::uint32_t>(count()));
    if (mode == Mode::kStreaming) {
      prev = last_two(before_, two_before_);
      order = target_->next_use;
      n = 0;
    }
  };
  auto add = [&](std::uint32_t id, int at) {
    if (id >= covered) [[unlikely]] {
      covered = cover_chains();
    }
    chains->add(id, order++, at);
  };
  // Most units are settled here without settle(), from their first two tokens: name '=' (an
  // assignment, the name a reference), or two names, the first a CALL (the second its
  // callee), IF (the second begins its condition), a keyword of a statement gathered whole,
  // or no keyword read apart (the second a reference). The statement is streamed from here
  // on: its ranges before the unit are written first.
  auto stream_here = [&] {
    order = target_->next_use;
    streamed_.first_use = condition_streamed_ ? first_use_ : order;
    streamed_.call = false;
    if (!settling_.ranges.empty()) [[unlikely]] {
      chains->cover(names_.spelling_count());
      emit_ranges(base, settling_, *chains, order);
    }
    mode = Mode::kStreaming;
    n = 0;
  };
  // A token that is no name, while streaming: only its byte is kept.
  auto passed = [&](char op) { prev = prev << 8 | static_cast<unsigned char>(op); };
  while (p < e) {
    const unsigned char c = byte(p);
    switch (kClass[c]) {
      case kSpace: {
        // A single space between two tokens is the most common blank of all; a line end and
        // the spaces that indent the next line come next.
        if (c == '\n') {
          ++line;
          if (++p == e || *p != ' ') break;
        } else if (c != ' ') {
          const Scan s = blanks_end(p, e, readable);
          p = s.end;
          line += s.lines;
          break;
        }
        if (p + 1 < e && kClass[byte(p + 1)] != kSpace) {
          ++p;
          break;
        }
        p = spaces_end(p + 1, e, readable);
        if (p == e || kClass[byte(p)] != kSpace) break;
        const Scan s = blanks_end(p, e, readable);
        p = s.end;
        line += s.lines;
        break;
      }
      case kLetter: {
        const NameScan name = scan_name(p, e, readable);
        const std::uint32_t id = names_.intern_words(p, name.size, name.w0, name.w1);
        if (mode == Mode::kStreaming) {
          if (!qualified(prev)) add(id, line);
          passed(0);
        } else if (mode == Mode::kCondition) {
          if (depth_ == 0 && names_.folded_of(id) == kwThen) {
            // The unit after THEN begins; the uses so far are the statement's.
            push({p, static_cast<std::uint32_t>(name.size), line, id, TokenKind::kName, 0});
            target_->next_use = order;
            settling_.unit = static_cast<std::uint32_t>(n);
            settling_.phase = Settling::Phase::kUnit;
            settling_.wake = static_cast<std::uint32_t>(n + 2);
            mode = Mode::kDeciding;
          } else {
            if (!qualified(prev)) add(id, line);
            passed(0);
          }
        } else {
          push({p, static_cast<std::uint32_t>(name.size), line, id, TokenKind::kName, 0});
          if (mode == Mode::kDeciding) {
            if (count() == settling_.wake) {
              const std::size_t u = settling_.unit;
              const bool pair = settling_.phase == Settling::Phase::kUnit && count() == u + 2 &&
                                base[u].kind == TokenKind::kName;
              const std::uint32_t first = pair ? names_.folded_of(base[u].id) : kwElse;
              if (!pair) {
                decide();
              } else if (first == kwCall) {
                stream_here();
                streamed_.call = true;
                streamed_.callee = id;
                streamed_.call_order = order++;
                streamed_.call_line = base[u].line;
                prev = 0;
              } else if (plain_first_word(first)) {
                stream_here();
                add(id, line);
                prev = 0;
              } else if (first == kwIf) {
                // No '(' is open where a unit begins, so THEN outside parentheses is a THEN
                // while none is open.
                settling_.phase = Settling::Phase::kCondition;
                settling_.condition = static_cast<std::uint32_t>(u + 1);
                mode = Mode::kThen;
                if (names_.folded_of(id) == kwThen) {
                  mode = then_at(u + 1);
                } else if (settling_.ranges.empty()) {
                  // The condition is streamed from its first name, whose token is dropped:
                  // of the condition only IF and THEN are kept.
                  order = target_->next_use;
                  if (!condition_streamed_) {
                    condition_streamed_ = true;
                    first_use_ = order;
                  }
                  --n;
                  add(id, line);
                  prev = 0;
                  depth_ = 0;
                  mode = Mode::kCondition;
                }
              } else if (first == kwOn) {
                // The second is a condition name; what follows it tells more.
                settling_.phase = Settling::Phase::kOnList;
                settling_.at = static_cast<std::uint32_t>(u + 1);
                settling_.wake = static_cast<std::uint32_t>(u + 3);
              } else if (gathered_first_word(first)) {
                mode = Mode::kGathering;
              } else {
                decide();
              }
            }
          } else if (mode == Mode::kThen && open_parens_.empty() &&
                     names_.folded_of(id) == kwThen) {
            mode = then_at(count() - 1);
          }
        }
        p += name.size;
        // A single space after a token is passed over here, without a turn of the loop.
        if (p < e && *p == ' ') ++p;
        break;
      }
      case kDigit: {
        const char* s = p++;
        while (p < e && kNumberByte[byte(p)]) ++p;
        if (mode >= Mode::kStreaming) {
          passed(0);
        } else {
          push({s, static_cast<std::uint32_t>(p - s), line, 0, TokenKind::kNumber, 0});
          if (mode == Mode::kDeciding && count() == settling_.wake) decide();
        }
        if (p < e && *p == ' ') ++p;
        break;
      }
      case kQuote: {
        if (mode >= Mode::kStreaming) {
          passed(0);
        } else {
          push({p, 1, line, 0, TokenKind::kString, 0});
          if (mode == Mode::kDeciding && count() == settling_.wake) decide();
        }
        const Scan s = string_end(p + 1, e, static_cast<char>(c));
        if (!s.end) {
          state_ = State::kString;
          quote_ = static_cast<char>(c);
          open_line_ = line;
          keep();
          return line + s.lines;
        }
        line += s.lines;
        p = s.end;
        break;
      }
      case kSlash:
        if (p + 1 < e && p[1] == '*') {
          const Scan s = comment_end(p + 2, e);
          if (!s.end) {
            state_ = State::kComment;
            open_line_ = line;
            keep();
            return line + s.lines;
          }
          line += s.lines;
          p = s.end;
          break;
        }
        [[fallthrough]];
      default:
        if (c == ';') {
          if (mode == Mode::kStreaming) {
            target_->next_use = order;
            hand_over_streamed();
          } else if (mode == Mode::kCondition) {
            target_->next_use = order;
            hand_over_condition();
          } else {
            count_ = count();
            hand_over();
          }
          n = 0;
          mode = mode_;
        } else if (mode == Mode::kStreaming) {
          passed(static_cast<char>(c));
        } else if (mode == Mode::kCondition) {
          // Parentheses counted as the tokenizer matches them.
          if (c == '(')
            ++depth_;
          else if (c == ')' && depth_ > 0)
            --depth_;
          passed(static_cast<char>(c));
        } else {
          if (c == '(') {
            open_parens_.push_back(static_cast<std::uint32_t>(count()));
          } else if (c == ')' && !open_parens_.empty()) {
            const std::uint32_t open = open_parens_.back();
            base[open].id = static_cast<std::uint32_t>(count());
            open_parens_.pop_back();
            // The '(' waited for: read on once the token after this ')' has come.
            if (mode == Mode::kDeciding && settling_.wake == 0 && open == settling_.paren)
              settling_.wake = static_cast<std::uint32_t>(count() + 2);
          }
          push({p, 1, line, 0, TokenKind::kOperator, static_cast<char>(c)});
          if (mode == Mode::kDeciding && count() == settling_.wake) {
            const std::size_t u = settling_.unit;
            const bool pair = settling_.phase == Settling::Phase::kUnit && count() == u + 2 &&
                              base[u].kind == TokenKind::kName;
            const bool argument = settling_.phase == Settling::Phase::kOnList &&
                                  count() == settling_.at + 2 &&
                                  base[settling_.at].kind == TokenKind::kName;
            if ((pair || argument) && c == '(') {
              // A subscripted label, an element assigned, a keyword and a list, or an ON's
              // condition name and its argument: told once the ')' and the token after it
              // have come.
              settling_.wake = 0;
              settling_.paren = static_cast<std::uint32_t>(count() - 1);
            } else if (pair && c == '=') {
              stream_here();
              if (!after_qualifier(u > 0 ? base[u - 1].op : 0, u > 1 ? base[u - 2].op : 0))
                add(base[u].id, base[u].line);
              prev = '=';
            } else {
              decide();
            }
          }
        }
        ++p;
        if (p < e && *p == ' ') ++p;
        break;
    }
  }
  keep();
  return line;
}

void Tokenizer::finish(std::vector<Diagnostic>& diagnostics) {
  if (mode_ == Mode::kStreaming)
    hand_over_streamed();
  else if (mode_ == Mode::kCondition)
    hand_over_condition();
  else if (count_ != 0)
    hand_over();
  if (state_ == State::kComment)
    diagnostics.push_back({-1, open_line_, "unterminated comment"});
  else if (state_ == State::kString)
    diagnostics.push_back({-1, open_line_, "unterminated string"});
}

}  // namespace zekra::program
