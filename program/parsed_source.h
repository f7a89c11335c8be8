// What reading one source gives the linker: its procedures with their entry names, and the
// names used in it that may be calls or function references, resolved as far as the source
// alone allows and kept as a compact byte stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "program/model.h"

namespace zekra::program {

// A procedure of the source, in the order of the headings.
struct ParsedProcedure {
  std::string name;                  // the first label of the heading, as written (or MAIN)
  int line = 0;                      // the line of that label
  int parent = -1;                   // index of the enclosing procedure in the source, or -1
  bool main = false;                 // OPTIONS(MAIN) in the heading
  std::vector<std::string> entries;  // further labels, then ENTRY labels, as written
  std::vector<int> entry_lines;      // the line of each entry name
};

// What a use of a name stands for, as far as its source alone tells.
enum class UseTarget : std::uint8_t {
  kLocal,              // a procedure of this source (value: its index)
  kProgramOrExternal,  // the program's outer name, else an external name (value: name index)
  kProgramOnly,        // the program's outer name, else nothing (kept per name, see below)
  kExternal,           // an external name (value: name index)
};

// One use: a CALL or a function reference that is, or may turn out to be, a call site.
struct UseRecord {
  std::uint32_t order = 0;               // its place among the source's uses
  int caller = -1;                       // procedure index in the source, -1 for none
  UseTarget target = UseTarget::kLocal;  // what value means
  std::uint32_t value = 0;               // procedure index or index into names
  int line = 0;                          // the line of CALL or of the name
  bool function = false;                 // a function reference, not a CALL
};

// Byte strings kept one after another in one buffer: a few bytes each instead of a
// std::string and its heap block. Where each ends takes 4 bytes while the buffer is below
// 4 GiB, 8 beyond.
class PackedStrings {
 public:
  std::size_t size() const { return wide_ ? wide_ends_.size() : ends_.size(); }
  bool empty() const { return size() == 0; }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : end_of(i - 1);
    return std::string_view(bytes_.data() + begin, end_of(i) - begin);
  }
  void push_back(std::string_view s) {
    bytes_.append(s);
    add_end(bytes_.size());
  }
  // Builds the next string in parts: append each, then end it.
  void append(std::string_view part) { bytes_.append(part); }
  void end_string() { add_end(bytes_.size()); }
  void reserve(std::size_t bytes, std::size_t count) {
    bytes_.reserve(bytes);
    if (!wide_) ends_.reserve(count);
  }
  // Holds these strings only: their bytes one after another, and where each ends.
  void assign(std::string_view bytes, std::span<const std::size_t> ends) {
    bytes_.assign(bytes);
    wide_ = bytes.size() > kNarrowMax;
    if (wide_) {
      wide_ends_.assign(ends.begin(), ends.end());
      std::vector<std::uint32_t>().swap(ends_);
      return;
    }
    ends_.resize(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) ends_[i] = static_cast<std::uint32_t>(ends[i]);
    std::vector<std::size_t>().swap(wide_ends_);
  }
  void shrink_to_fit() {
    bytes_.shrink_to_fit();
    ends_.shrink_to_fit();
    wide_ends_.shrink_to_fit();
  }

 private:
  static constexpr std::size_t kNarrowMax = 0xFFFFFFFFu;  // the last end that 4 bytes hold
  std::size_t end_of(std::size_t i) const { return wide_ ? wide_ends_[i] : ends_[i]; }
  void add_end(std::size_t end) {
    if (!wide_ && end <= kNarrowMax) {
      ends_.push_back(static_cast<std::uint32_t>(end));
      return;
    }
    add_wide_end(end);
  }
  void add_wide_end(std::size_t end) {
    if (!wide_) {
      wide_ends_.assign(ends_.begin(), ends_.end());
      std::vector<std::uint32_t>().swap(ends_);
      wide_ = true;
    }
    wide_ends_.push_back(end);
  }
  std::string bytes_;                   // every string, one after another
  std::vector<std::uint32_t> ends_;     // where each ends in bytes_, while they fit
  std::vector<std::size_t> wide_ends_;  // where each ends, once one does not fit
  bool wide_ = false;                   // wide_ends_ is in use
};

// From the use of this order on (in source order), the uses belong to this procedure.
struct CallerRun {
  std::uint32_t from_order;  // the first use of the run
  int caller;                // procedure index in the source, -1 for none
};

struct ParsedSource {
  Margins margins;                          // the columns read as source text
  std::vector<ParsedProcedure> procedures;  // in heading order
  PackedStrings names;                      // the spellings that uses refer to
  std::string uses;                         // the uses, encoded (see UseWriter), by block
  std::size_t use_count = 0;                // how many uses the stream holds
  // Per name: its uses that call only when the program has an outer procedure of that
  // name (function references of names the source does not declare), encoded by
  // NameUseWriter, so that the linker passes over a name's uses with one lookup.
  PackedStrings name_uses;
  std::vector<CallerRun> callers;  // the procedure of every use, as runs in source order
};

// The procedure that the use of this order belongs to.
inline int caller_of(const ParsedSource& src, std::uint32_t order) {
  std::size_t lo = 0;
  std::size_t hi = src.callers.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (src.callers[mid].from_order <= order)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo == 0 ? -1 : src.callers[lo - 1].caller;
}

// Appends a use of one name to that name's stream: its order and line, each as the
// difference to its last use's (zigzag, 7-bit groups); its procedure is in the source's
// caller runs.
struct NameUseWriter {
  std::int64_t order = 0;                       // the last use's order
  std::int64_t line = 0;                        // the last use's line
  static constexpr std::size_t kMaxBytes = 20;  // the most one use can take: two numbers
  // Writes the use at out; returns the bytes written.
  std::size_t add(char* out, std::uint32_t use_order, int use_line);
};

// Reads a name's stream back.
class NameUseReader {
 public:
  explicit NameUseReader(std::string_view in) : in_(in) {}
  bool next(UseRecord& u);

 private:
  std::string_view in_;  // the encoded uses
  std::size_t at_ = 0;   // where the next one begins
  NameUseWriter last_;   // the use before it, which the next is told from
};

namespace use_coding {

inline std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
inline std::int64_t unzigzag(std::uint64_t v) {
  return (v & 1) ? -static_cast<std::int64_t>(v >> 1) - 1 : static_cast<std::int64_t>(v >> 1);
}
inline void put(char* buf, std::size_t& n, std::uint64_t v) {
  while (v >= 0x80) {
    buf[n++] = static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  buf[n++] = static_cast<char>(v);
}
inline std::uint64_t get(std::string_view in, std::size_t& at) {
  std::uint64_t v = 0;
  int shift = 0;
  while (at < in.size()) {
    const auto b = static_cast<unsigned char>(in[at++]);
    if (shift < 64) v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
    shift += 7;
  }
  return v;
}

}  // namespace use_coding

// Appends uses to a stream: per use one byte (target, function, caller changed), then the
// differences of its order and line to the last use's (zigzag), the value, and the caller
// when it changed; numbers in 7-bit groups.
class UseWriter {
 public:
  explicit UseWriter(std::string& out) : out_(out) {}
  // How many uses were added.
  std::size_t count() const { return count_; }
  void add(const UseRecord& u) {
    char buf[32];
    std::size_t n = 0;
    const bool caller_changed = u.caller != caller_;
    buf[n++] = static_cast<char>(static_cast<unsigned>(u.target) | (u.function ? 4u : 0u) |
                                 (caller_changed ? 8u : 0u));
    use_coding::put(buf, n, use_coding::zigzag(static_cast<std::int64_t>(u.order) - order_));
    use_coding::put(buf, n, use_coding::zigzag(static_cast<std::int64_t>(u.line) - line_));
    use_coding::put(buf, n, u.value);
    if (caller_changed) use_coding::put(buf, n, static_cast<std::uint64_t>(u.caller) + 1);
    out_.append(buf, n);
    caller_ = u.caller;
    line_ = u.line;
    order_ = u.order;
    ++count_;
  }

 private:
  std::string& out_;        // where the records go
  std::size_t count_ = 0;   // the records written
  int caller_ = -1;         // the last record's caller
  std::int64_t line_ = 0;   // the last record's line
  std::int64_t order_ = 0;  // the last record's order
};

// Reads the uses of a stream back in the order they were written.
class UseReader {
 public:
  explicit UseReader(const ParsedSource& in) : in_(in.uses) {}
  bool next(UseRecord& u) {
    if (at_ >= in_.size()) return false;
    const auto head = static_cast<unsigned char>(in_[at_++]);
    u.target = static_cast<UseTarget>(head & 3);
    u.function = (head & 4) != 0;
    order_ += use_coding::unzigzag(use_coding::get(in_, at_));
    line_ += use_coding::unzigzag(use_coding::get(in_, at_));
    u.order = static_cast<std::uint32_t>(order_);
    u.line = static_cast<int>(line_);
    u.value = static_cast<std::uint32_t>(use_coding::get(in_, at_));
    if (head & 8) caller_ = static_cast<int>(use_coding::get(in_, at_)) - 1;
    u.caller = caller_;
    return true;
  }

 private:
  const std::string& in_;   // the encoded records
  std::size_t at_ = 0;      // where the next one begins
  int caller_ = -1;         // the last record's caller
  std::int64_t line_ = 0;   // the last record's line
  std::int64_t order_ = 0;  // the last record's order
};

inline std::size_t NameUseWriter::add(char* out, std::uint32_t use_order, int use_line) {
  std::size_t n = 0;
  use_coding::put(out, n, use_coding::zigzag(static_cast<std::int64_t>(use_order) - order));
  use_coding::put(out, n, use_coding::zigzag(static_cast<std::int64_t>(use_line) - line));
  order = use_order;
  line = use_line;
  return n;
}

// Writes uses of names as NameUseWriter does, many at a time: the differences and their bytes
// are worked out by loops of fixed length, which the compiler makes vector code, and then
// written one after another. The common case, every difference of a batch below 0x2000, takes
// one or two bytes a number and no branch on which.
class NameUseBatch {
 public:
  static constexpr std::size_t kBatch = 256;  // the most uses put takes
  // The most bytes put writes, the two it may write past its end included.
  static constexpr std::size_t kMaxBytes = kBatch * NameUseWriter::kMaxBytes + 2;

  // Where the uses go, kBatch at most, each as its order and its line (the bits of the int).
  std::uint32_t* pairs() { return pairs_ + 2; }
  // The uses to come are of another name.
  void restart() {
    pairs_[0] = 0;
    pairs_[1] = 0;
  }
  // Writes the first n uses at pairs(), each after the one before (the first after the last
  // use put since restart), at out, which has room for kMaxBytes; returns the end.
  char* put(char* out, std::size_t n);
  // Writes the n uses of a name at uses (each with members order and line) one by one, for
  // a few that are not worth a batch, at out, which has room for n * NameUseWriter::kMaxBytes
  // + 2; returns the end.
  template <class Use>
  static char* put_each(char* out, const Use* uses, std::size_t n) {
    std::int64_t order = 0;
    std::int64_t line = 0;
    for (std::size_t i = 0; i < n; ++i) {
      out = put_number(out, use_coding::zigzag(std::int64_t{uses[i].order} - order));
      out = put_number(out, use_coding::zigzag(std::int64_t{uses[i].line} - line));
      order = uses[i].order;
      line = uses[i].line;
    }
    return out;
  }

 private:
  static constexpr std::size_t kBlock = 2;  // uses a step of vector code takes
  // One number below 0x4000 in 7-bit groups: the bytes in the low 16 bits (the first in the
  // lowest), their count above.
  static constexpr std::uint32_t small_number(std::uint32_t z) {
    // z is below 2^31: the comparison may be signed, which vector code has.
    const std::uint32_t two = static_cast<std::int32_t>(z) > 0x7F ? 0x10080u : 0u;
    return z + (z & 0x3F80u) + two + 0x10000u;
  }
  // The bytes of a number as small_number gives them at out, which has room for two.
  static char* put_small(char* out, std::uint32_t w) {
    out[0] = static_cast<char>(w);
    out[1] = static_cast<char>(w >> 8);
    return out + (w >> 16);
  }
  // One number in 7-bit groups at out, with room for two bytes more than it takes.
  static char* put_number(char* out, std::uint64_t v) {
    if (v >= 0x4000) [[unlikely]] {
      std::size_t n = 0;
      use_coding::put(out, n, v);
      return out + n;
    }
    return put_small(out, small_number(static_cast<std::uint32_t>(v)));
  }

  // The last use put (order, line), then the uses, then copies of the last of them up to a
  // whole block.
  std::uint32_t pairs_[2 + 2 * (kBatch + kBlock)] = {};
  std::uint32_t words_[2 * (kBatch + kBlock)];  // per number: its bytes as small_number
};

inline char* NameUseBatch::put(char* out, std::size_t n) {
  if (n == 0) return out;
  // The numbers taken by vector code: whole blocks of kBlock uses, the last one filled up
  // with copies of the last use, whose differences are zero.
  const std::size_t numbers = 2 * kBlock * ((n + kBlock - 1) / kBlock);
  const std::uint32_t last_order = pairs_[2 * n];
  const std::uint32_t last_line = pairs_[2 * n + 1];
  for (std::size_t k = 0; k < kBlock; ++k) {
    pairs_[2 + 2 * n + 2 * k] = last_order;
    pairs_[3 + 2 * n + 2 * k] = last_line;
  }
  // The differences or-ed together, with the numbers shifted so that one of 2^31 or more
  // fails the test below; the last use put comes in here, the others as the number after.
  std::uint32_t differences = (pairs_[0] | pairs_[1]) >> 18;
  for (std::size_t j = 0; j < numbers; ++j) {
    // With both numbers below 2^31, the difference taken as unsigned is below 0x2000 only
    // when it is not negative, and then its zigzag form is twice it.
    const std::uint32_t d = pairs_[j + 2] - pairs_[j];
    differences |= d | pairs_[j + 2] >> 18;
    words_[j] = small_number(d << 1);
  }
  if (differences < 0x2000) {
    // Two uses a step, the numbers of a last odd one after.
    const std::size_t numbers_written = 2 * n;
    std::size_t j = 0;
    for (; j + 4 <= numbers_written; j += 4) {
      out = put_small(out, words_[j]);
      out = put_small(out, words_[j + 1]);
      out = put_small(out, words_[j + 2]);
      out = put_small(out, words_[j + 3]);
    }
    for (; j < numbers_written; ++j) out = put_small(out, words_[j]);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t* const x = pairs_ + 2 * i;
      const std::int64_t order = static_cast<std::int64_t>(x[2]) - x[0];
      const std::int64_t line =
          std::int64_t{static_cast<std::int32_t>(x[3])} - static_cast<std::int32_t>(x[1]);
      out = put_number(out, use_coding::zigzag(order));
      out = put_number(out, use_coding::zigzag(line));
    }
  }
  pairs_[0] = last_order;
  pairs_[1] = last_line;
  return out;
}

inline bool NameUseReader::next(UseRecord& u) {
  if (at_ >= in_.size()) return false;
  last_.order += use_coding::unzigzag(use_coding::get(in_, at_));
  last_.line += use_coding::unzigzag(use_coding::get(in_, at_));
  u.order = static_cast<std::uint32_t>(last_.order);
  u.line = static_cast<int>(last_.line);
  u.caller = -1;  // see caller_of
  u.target = UseTarget::kProgramOnly;
  u.function = true;
  return true;
}

}  // namespace zekra::program
