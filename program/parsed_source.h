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
  int caller = -1;                         // procedure index in the source, -1 for none
  UseTarget target = UseTarget::kLocal;    // what value means
  std::uint32_t value = 0;                 // procedure index or index into names
  int line = 0;                            // the line of CALL or of the name
  bool function = false;                   // a function reference, not a CALL
};

struct ParsedSource {
  Margins margins;                           // the columns read as source text
  std::vector<ParsedProcedure> procedures;   // in heading order
  std::vector<std::string> names;            // the spellings that uses refer to
  std::string uses;                          // the uses in source order, encoded (see UseWriter)
  std::size_t use_count = 0;                 // how many uses the stream holds
};

// Appends uses to a stream: per use one byte (target, function, caller changed), the line
// as a difference to the last one, the value, and the caller when it changed; numbers in
// 7-bit groups.
class UseWriter {
 public:
  explicit UseWriter(ParsedSource& out) : out_(out) {}
  void add(const UseRecord& u) {
    const bool caller_changed = u.caller != caller_;
    out_.uses.push_back(static_cast<char>(static_cast<unsigned>(u.target) |
                                          (u.function ? 4u : 0u) | (caller_changed ? 8u : 0u)));
    number(static_cast<std::uint32_t>(u.line - line_));
    number(u.value);
    if (caller_changed) number(static_cast<std::uint32_t>(u.caller + 1));
    caller_ = u.caller;
    line_ = u.line;
    ++out_.use_count;
  }

 private:
  void number(std::uint32_t v) {
    while (v >= 0x80) {
      out_.uses.push_back(static_cast<char>((v & 0x7F) | 0x80));
      v >>= 7;
    }
    out_.uses.push_back(static_cast<char>(v));
  }
  ParsedSource& out_;
  int caller_ = -1;
  int line_ = 0;
};

// Reads the uses of a stream back in order.
class UseReader {
 public:
  explicit UseReader(const ParsedSource& in) : in_(in.uses) {}
  bool next(UseRecord& u) {
    if (at_ >= in_.size()) return false;
    const auto head = static_cast<unsigned char>(in_[at_++]);
    u.target = static_cast<UseTarget>(head & 3);
    u.function = (head & 4) != 0;
    line_ += static_cast<int>(number());
    u.line = line_;
    u.value = number();
    if (head & 8) caller_ = static_cast<int>(number()) - 1;
    u.caller = caller_;
    return true;
  }

 private:
  std::uint32_t number() {
    std::uint32_t v = 0;
    int shift = 0;
    while (at_ < in_.size()) {
      const auto b = static_cast<unsigned char>(in_[at_++]);
      if (shift < 32) v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
      shift += 7;
    }
    return v;
  }
  const std::string& in_;
  std::size_t at_ = 0;
  int caller_ = -1;
  int line_ = 0;
};

}  // namespace zekra::program
