// The JSON view: one object with the sources, the nodes, the call sites and the roots of the
// part shown, one source, node or call site a line. Names and paths are written as UTF-8, each
// byte that is not part of a well-formed sequence replaced by U+FFFD.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "program/in_order.h"
#include "program/utf8.h"
#include "program/views.h"

namespace zekra::program {
namespace {

// Appends JSON text to a string.
class JsonText {
 public:
  explicit JsonText(std::string& buf) : buf_(buf) {}

  JsonText& operator<<(std::string_view s) {
    buf_.append(s);
    return *this;
  }

  JsonText& operator<<(long long v) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    buf_.append(digits, static_cast<std::size_t>(r.ptr - digits));
    return *this;
  }

  // A JSON string: quoted, escaped, invalid UTF-8 bytes replaced.
  void string(std::string_view s) {
    buf_ += '"';
    std::size_t i = 0;
    while (i < s.size()) {
      // A run of bytes written as they are, at once.
      std::size_t plain = i;
      while (plain < s.size() && is_plain(static_cast<unsigned char>(s[plain]))) ++plain;
      if (plain > i) {
        buf_.append(s.data() + i, plain - i);
        i = plain;
        if (i == s.size()) break;
      }
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c < 0x80) {
        escape_ascii(c);
        ++i;
        continue;
      }
      const std::size_t len = utf8_length(s.substr(i));
      if (len == 0) {
        buf_ += kReplacementCharacter;
        ++i;
      } else {
        buf_.append(s.substr(i, len));
        i += len;
      }
    }
    buf_ += '"';
  }

 private:
  // An ASCII byte that a JSON string holds as it is.
  static bool is_plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

  void escape_ascii(unsigned char c) {
    switch (c) {
      case '"':
        buf_ += "\\\"";
        return;
      case '\\':
        buf_ += "\\\\";
        return;
      case '\b':
        buf_ += "\\b";
        return;
      case '\f':
        buf_ += "\\f";
        return;
      case '\n':
        buf_ += "\\n";
        return;
      case '\r':
        buf_ += "\\r";
        return;
      case '\t':
        buf_ += "\\t";
        return;
      default:
        break;
    }
    if (c < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      buf_ += "\\u00";
      buf_ += kHex[c >> 4];
      buf_ += kHex[c & 15];
    } else {
      buf_ += static_cast<char>(c);
    }
  }

  std::string& buf_;  // where the escaped text goes
};

const char* boolean(bool b) {
  return b ? "true" : "false";
}

// JSON text of a bounded size, made in place and then appended at once: fixed texts and at
// most kNumbers numbers, kTextBytes bytes of text in all.
class ShortText {
 public:
  static constexpr std::size_t kNumbers = 4;     // numbers it may hold
  static constexpr std::size_t kTextBytes = 96;  // bytes of fixed text it may hold

  ShortText& operator<<(std::string_view s) {
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
    return *this;
  }
  ShortText& operator<<(long long v) {
    end_ = std::to_chars(end_, end_ + kNumberBytes, v).ptr;
    return *this;
  }
  std::string_view text() const {
    return std::string_view(bytes_, static_cast<std::size_t>(end_ - bytes_));
  }

 private:
  static constexpr std::size_t kNumberBytes = 20;     // the longest long long in decimal
  char bytes_[kTextBytes + kNumbers * kNumberBytes];  // the line being formatted
  char* end_ = bytes_;                                // the end of what it holds
};

void node(JsonText& j, const Node& n, std::size_t index) {
  {
    ShortText t;
    t << "{\"id\": " << static_cast<long long>(index) + 1 << ", \"name\": ";
    j << t.text();
  }
  j.string(n.name);
  if (n.kind == NodeKind::kExternal) {
    j << ", \"kind\": \"external\"}";
    return;
  }
  {
    ShortText t;
    t << ", \"kind\": \"procedure\", \"source\": " << static_cast<long long>(n.source)
      << ", \"line\": " << static_cast<long long>(n.line) << ", \"parent\": ";
    if (n.parent < 0) {
      t << "null";
    } else {
      t << static_cast<long long>(n.parent) + 1;
    }
    t << ", \"entries\": [";
    j << t.text();
  }
  for (std::size_t e = 0; e < n.entries.size(); ++e) {
    if (e) j << ", ";
    j.string(n.entries[e]);
  }
  ShortText t;
  t << "], \"main\": " << boolean(n.main) << ", \"implicit\": " << boolean(n.implicit) << "}";
  j << t.text();
}

// Copies the text of a literal at p; returns the end.
template <std::size_t n>
char* put_text(char* p, const char (&text)[n]) {
  std::memcpy(p, text, n - 1);
  return p + n - 1;
}

// The most bytes put_number writes: the sign and the digits of the longest long long.
constexpr std::size_t kDecimalBytes = 20;

// A number in decimal at p; returns the end.
char* put_number(char* p, long long v) {
  return std::to_chars(p, p + kDecimalBytes, v).ptr;
}

// The most bytes a call site's line takes, its lead included: the texts and four numbers.
constexpr std::size_t kCallBytes =
    sizeof(",\n   {\"from\": , \"to\": , \"source\": , \"line\": , \"kind\": \"function\"}") +
    4 * kDecimalBytes;

// A call site's line at p, its lead first; returns the end.
char* put_call(char* p, const CallSite& c) {
  p = put_text(p, ",\n   {\"from\": ");
  p = put_number(p, static_cast<long long>(c.from) + 1);
  p = put_text(p, ", \"to\": ");
  p = put_number(p, static_cast<long long>(c.to) + 1);
  p = put_text(p, ", \"source\": ");
  p = put_number(p, c.source);
  p = put_text(p, ", \"line\": ");
  p = put_number(p, c.line);
  return c.kind == CallKind::kCall ? put_text(p, ", \"kind\": \"call\"}")
                                   : put_text(p, ", \"kind\": \"function\"}");
}

void source(JsonText& j, const Source& s) {
  j << "{\"path\": ";
  j.string(s.path);
  j << ", \"margins\": [" << static_cast<long long>(s.margins.left) << ", "
    << static_cast<long long>(s.margins.right) << "]}";
}

bool shown(const std::vector<bool>& v, std::size_t i) {
  return i < v.size() && v[i];
}

// Hands the text to the sink in large pieces; a failed write is remembered, and the rest is
// still handed on.
class JsonOut {
 public:
  explicit JsonOut(ByteSink& sink) : sink_(sink) {}

  void put(std::string_view text) {
    if (!text.empty() && !sink_.write(text.data(), text.size())) ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  ByteSink& sink_;  // where the view goes
  bool ok_ = true;  // every write so far succeeded
};

constexpr std::size_t kPiece = 1024;  // elements of an array formatted as one piece

// Formats piece k of an array: each element shown after ",\n   " (the array's first
// element loses the comma when it is written).
template <typename Element>
void format_piece(std::string& text, std::size_t k, std::size_t count,
                  const std::vector<bool>* shown_ones, const Element& element) {
  JsonText j(text);
  const std::size_t to = std::min(count, (k + 1) * kPiece);
  for (std::size_t i = k * kPiece; i < to; ++i) {
    if (shown_ones && !shown(*shown_ones, i)) continue;
    j << ",\n   ";
    element(j, i);
  }
}

// Formats piece k of the call sites as format_piece does: the lines are written in place in
// the thread's own room, then appended at once, so that the piece takes no more than it holds.
void format_calls_piece(std::string& text, std::size_t k, const std::vector<CallSite>& calls,
                        const std::vector<bool>* shown_ones) {
  thread_local std::unique_ptr<char[]> room =
      std::make_unique_for_overwrite<char[]>(kPiece * kCallBytes);
  const std::size_t to = std::min(calls.size(), (k + 1) * kPiece);
  char* p = room.get();
  for (std::size_t i = k * kPiece; i < to; ++i) {
    if (shown_ones && !shown(*shown_ones, i)) continue;
    p = put_call(p, calls[i]);
  }
  text.append(room.get(), static_cast<std::size_t>(p - room.get()));
}

// Writes the pieces of an array of count elements, format(text, k) appending piece k to
// text. With for_each the pieces are formatted side by side, and whichever worker finds the
// next piece in order ready writes it (and those after it that are ready) while the others
// go on formatting.
template <typename Piece>
void write_pieces(JsonOut& out, std::size_t count, const Piece& format,
                  const ForEachIndex& for_each) {
  const std::size_t pieces = (count + kPiece - 1) / kPiece;
  bool first = true;  // no element of the array written yet
  const auto put = [&](std::string& text) {
    std::string_view t = text;
    if (first && !t.empty()) {
      t.remove_prefix(1);
      first = false;
    }
    out.put(t);
  };
  if (!for_each || pieces < 2) {
    // One piece after another in the same memory.
    std::string text;
    for (std::size_t k = 0; k < pieces; ++k) {
      text.clear();
      format(text, k);
      put(text);
    }
    return;
  }
  std::vector<std::string> text(pieces);
  InOrder written(pieces);
  for_each(pieces, [&](std::size_t k) {
    format(text[k], k);
    written.done(k, [&](std::size_t at) {
      put(text[at]);
      std::string().swap(text[at]);
    });
  });
}

// Writes the elements of an array, element(j, i) for every i below count that is shown, one
// a line.
template <typename Element>
void write_elements(JsonOut& out, std::size_t count, const std::vector<bool>* shown_ones,
                    const Element& element, const ForEachIndex& for_each) {
  write_pieces(
      out, count,
      [&](std::string& text, std::size_t k) { format_piece(text, k, count, shown_ones, element); },
      for_each);
}

}  // namespace

bool write_json(const Model& model, const Part& part, ByteSink& out, const ForEachIndex& for_each) {
  JsonOut o(out);
  o.put("{\"format\": \"zekra-program\", \"version\": 1,\n \"sources\": [");
  write_elements(
      o, model.sources.size(), nullptr,
      [&](JsonText& j, std::size_t i) { source(j, model.sources[i]); }, for_each);
  o.put("],\n \"nodes\": [");
  write_elements(
      o, model.nodes.size(), &part.node_shown,
      [&](JsonText& j, std::size_t i) { node(j, model.nodes[i], i); }, for_each);
  o.put("],\n \"calls\": [");
  write_pieces(
      o, model.calls.size(),
      [&](std::string& text, std::size_t k) {
        format_calls_piece(text, k, model.calls, &part.call_shown);
      },
      for_each);
  std::string tail = "],\n \"roots\": [";
  JsonText j(tail);
  for (std::size_t r = 0; r < part.roots.size(); ++r) {
    if (r) j << ", ";
    j << static_cast<long long>(part.roots[r]) + 1;
  }
  j << "]}\n";
  o.put(tail);
  return o.ok();
}

}  // namespace zekra::program
