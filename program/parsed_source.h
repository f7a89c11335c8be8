// What reading one source gives the linker: its procedures with their entry names, and the
// names used in it that may be calls or function references, resolved as far as the source
// alone allows and kept as a compact byte stream.
#pragma once

#include <cstdint>
#include <string>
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
  kProgramOnly,        // the program's outer name, else nothing (value: name index)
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

struct ParsedSource {
  Margins margins;                          // the columns read as source text
  std::vector<ParsedProcedure> procedures;  // in heading order
  std::vector<std::string> names;           // the spellings that uses refer to
  std::string uses;                         // the uses, encoded (see UseWriter), by block
  std::size_t use_count = 0;                // how many uses the stream holds
};

// Appends uses to a stream: per use one byte (target, function, caller changed), then the
// differences of its order and line to the last use's (zigzag), the value, and the caller
// when it changed; numbers in 7-bit groups.
class UseWriter {
 public:
  explicit UseWriter(ParsedSource& out) : out_(out) {}
  void add(const UseRecord& u) {
    char buf[32];
    std::size_t n = 0;
    const bool caller_changed = u.caller != caller_;
    buf[n++] = static_cast<char>(static_cast<unsigned>(u.target) | (u.function ? 4u : 0u) |
                                 (caller_changed ? 8u : 0u));
    number(buf, n, zigzag(static_cast<std::int64_t>(u.order) - order_));
    number(buf, n, zigzag(static_cast<std::int64_t>(u.line) - line_));
    number(buf, n, u.value);
    if (caller_changed) number(buf, n, static_cast<std::uint64_t>(u.caller + 1));
    out_.uses.append(buf, n);
    caller_ = u.caller;
    line_ = u.line;
    order_ = u.order;
    ++out_.use_count;
  }

 private:
  static std::uint64_t zigzag(std::int64_t v) {
    return v < 0 ? (static_cast<std::uint64_t>(-(v + 1)) << 1) | 1
                 : static_cast<std::uint64_t>(v) << 1;
  }
  static void number(char* buf, std::size_t& n, std::uint64_t v) {
    while (v >= 0x80) {
      buf[n++] = static_cast<char>((v & 0x7F) | 0x80);
      v >>= 7;
    }
    buf[n++] = static_cast<char>(v);
  }
  ParsedSource& out_;
  int caller_ = -1;
  std::int64_t line_ = 0;
  std::int64_t order_ = 0;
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
    order_ += unzigzag(number());
    line_ += unzigzag(number());
    u.order = static_cast<std::uint32_t>(order_);
    u.line = static_cast<int>(line_);
    u.value = static_cast<std::uint32_t>(number());
    if (head & 8) caller_ = static_cast<int>(number()) - 1;
    u.caller = caller_;
    return true;
  }

 private:
  static std::int64_t unzigzag(std::uint64_t v) {
    return (v & 1) ? -static_cast<std::int64_t>(v >> 1) - 1 : static_cast<std::int64_t>(v >> 1);
  }
  std::uint64_t number() {
    std::uint64_t v = 0;
    int shift = 0;
    while (at_ < in_.size()) {
      const auto b = static_cast<unsigned char>(in_[at_++]);
      if (shift < 64) v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
      shift += 7;
    }
    return v;
  }
  const std::string& in_;
  std::size_t at_ = 0;
  int caller_ = -1;
  std::int64_t line_ = 0;
  std::int64_t order_ = 0;
};

}  // namespace zekra::program
