// The JSON view: one object with the sources, the nodes, the call sites and the roots of the
// part shown, one source, node or call site a line. Names and paths are written as UTF-8, each
// byte that is not part of a well-formed sequence replaced by U+FFFD.
#include <charconv>
#include <string>
#include <string_view>

#include "program/utf8.h"
#include "program/views.h"

namespace zekra::program {
namespace {

// Collects the text and hands it to the sink in large pieces.
class JsonOut {
 public:
  explicit JsonOut(ByteSink& sink) : sink_(sink) { buf_.reserve(kChunk + 1024); }

  JsonOut& operator<<(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kChunk) flush();
    return *this;
  }

  JsonOut& operator<<(long long v) {
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    return *this << std::string_view(digits, static_cast<std::size_t>(r.ptr - digits));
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
    if (buf_.size() >= kChunk) flush();
  }

  bool flush() {
    if (!buf_.empty() && !sink_.write(buf_.data(), buf_.size())) ok_ = false;
    buf_.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;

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

  ByteSink& sink_;
  std::string buf_;
  bool ok_ = true;
};

const char* boolean(bool b) {
  return b ? "true" : "false";
}

void node(JsonOut& j, const Node& n, std::size_t index) {
  j << "{\"id\": " << static_cast<long long>(index) + 1 << ", \"name\": ";
  j.string(n.name);
  if (n.kind == NodeKind::kExternal) {
    j << ", \"kind\": \"external\"}";
    return;
  }
  j << ", \"kind\": \"procedure\", \"source\": " << static_cast<long long>(n.source)
    << ", \"line\": " << static_cast<long long>(n.line) << ", \"parent\": ";
  if (n.parent < 0) {
    j << "null";
  } else {
    j << static_cast<long long>(n.parent) + 1;
  }
  j << ", \"entries\": [";
  for (std::size_t e = 0; e < n.entries.size(); ++e) {
    if (e) j << ", ";
    j.string(n.entries[e]);
  }
  j << "], \"main\": " << boolean(n.main) << ", \"implicit\": " << boolean(n.implicit) << "}";
}

void call(JsonOut& j, const CallSite& c) {
  j << "{\"from\": " << static_cast<long long>(c.from) + 1
    << ", \"to\": " << static_cast<long long>(c.to) + 1
    << ", \"source\": " << static_cast<long long>(c.source)
    << ", \"line\": " << static_cast<long long>(c.line) << ", \"kind\": \""
    << (c.kind == CallKind::kCall ? "call" : "function") << "\"}";
}

// Starts the next element of an array: a line of its own, indented under the key.
void next(JsonOut& j, bool& first) {
  j << (first ? "\n   " : ",\n   ");
  first = false;
}

bool shown(const std::vector<bool>& v, std::size_t i) {
  return i < v.size() && v[i];
}

}  // namespace

bool write_json(const Model& model, const Part& part, ByteSink& out) {
  JsonOut j(out);
  j << "{\"format\": \"zekra-program\", \"version\": 1,\n \"sources\": [";
  bool first = true;
  for (const Source& s : model.sources) {
    next(j, first);
    j << "{\"path\": ";
    j.string(s.path);
    j << ", \"margins\": [" << static_cast<long long>(s.margins.left) << ", "
      << static_cast<long long>(s.margins.right) << "]}";
  }
  j << "],\n \"nodes\": [";
  first = true;
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    if (!shown(part.node_shown, i)) continue;
    next(j, first);
    node(j, model.nodes[i], i);
  }
  j << "],\n \"calls\": [";
  first = true;
  for (std::size_t k = 0; k < model.calls.size(); ++k) {
    if (!shown(part.call_shown, k)) continue;
    next(j, first);
    call(j, model.calls[k]);
  }
  j << "],\n \"roots\": [";
  for (std::size_t r = 0; r < part.roots.size(); ++r) {
    if (r) j << ", ";
    j << static_cast<long long>(part.roots[r]) + 1;
  }
  j << "]}\n";
  return j.flush();
}

}  // namespace zekra::program
