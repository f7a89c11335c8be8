// Fuzz target: sources through the program form's reader and linker, checking that every
// model is well formed and that it does not depend on how the bytes were read; then its brief
// text trees and its DOT graph.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "io/memory_io_test.h"
#include "program/linker.h"
#include "program/part.h"
#include "program/reader.h"
#include "program/views.h"

// Input layout:
//   byte 0  bits 0-2: read piece size; bits 3-5: margins (0-3 automatic, else given);
//           bit 6: text lines with jump prefixes; bit 7: text in Shift-JIS
//   byte 1  bit n set: --hide the n-th of a few names
//   then    the sources, separated by the bytes "\n@@\n"
namespace {

using namespace zekra;
using namespace zekra::program;

constexpr std::size_t kPieces[8] = {1, 2, 3, 7, 80, 4093, 1 << 16, 1 << 20};
constexpr Margins kGiven[4] = {{2, 72}, {1, 0}, {2, 0}, {7, 9}};
constexpr const char* kHideNames[8] = {"A", "b", "MAIN", "X", "P1", "", "Q", "CALL"};

// Every byte of the model in one text, for comparing two models.
FUZZ_CHECKER std::string describe(const Model& m) {
  std::string out;
  for (const Source& s : m.sources)
    out += s.path + " " + std::to_string(s.margins.left) + "," + std::to_string(s.margins.right) +
           "\n";
  for (const Node& n : m.nodes) {
    out += std::to_string(static_cast<int>(n.kind)) + " " + n.name + " " + n.folded + " " +
           std::to_string(n.source) + " " + std::to_string(n.line) + " " +
           std::to_string(n.parent) + " " + (n.main ? "m" : "-") + (n.implicit ? "i" : "-");
    for (const std::string& e : n.entries) out += " " + e;
    out += "\n";
  }
  for (const CallSite& c : m.calls)
    out += std::to_string(c.from) + ">" + std::to_string(c.to) + " " + std::to_string(c.source) +
           ":" + std::to_string(c.line) + (c.kind == CallKind::kFunction ? "f" : "c") + "\n";
  for (int r : m.roots) out += std::to_string(r) + " ";
  return out;
}

FUZZ_CHECKER void check_model(const Model& m, std::size_t sources) {
  FUZZ_CHECK(m.sources.size() == sources);
  const int count = static_cast<int>(m.nodes.size());
  bool externals = false;
  for (int i = 0; i < count; ++i) {
    const Node& n = m.nodes[static_cast<std::size_t>(i)];
    if (n.kind == NodeKind::kExternal) {
      externals = true;
      FUZZ_CHECK(n.source == -1 && n.parent == -1 && !n.name.empty());
      continue;
    }
    FUZZ_CHECK(!externals);  // procedures first
    FUZZ_CHECK(n.source >= 0 && n.source < static_cast<int>(sources));
    FUZZ_CHECK(n.line >= 1);
    FUZZ_CHECK(n.parent >= -1 && n.parent < i);
    if (n.parent >= 0) {
      const Node& p = m.nodes[static_cast<std::size_t>(n.parent)];
      FUZZ_CHECK(p.kind == NodeKind::kProcedure && p.source == n.source);
    }
    if (i > 0 && m.nodes[static_cast<std::size_t>(i - 1)].kind == NodeKind::kProcedure)
      FUZZ_CHECK(m.nodes[static_cast<std::size_t>(i - 1)].source <= n.source);
  }
  std::vector<bool> called(static_cast<std::size_t>(count), false);
  for (std::size_t k = 0; k < m.calls.size(); ++k) {
    const CallSite& c = m.calls[k];
    FUZZ_CHECK(c.from >= 0 && c.from < count && c.to >= 0 && c.to < count);
    FUZZ_CHECK(m.nodes[static_cast<std::size_t>(c.from)].kind == NodeKind::kProcedure);
    FUZZ_CHECK(m.nodes[static_cast<std::size_t>(c.from)].source == c.source);
    FUZZ_CHECK(c.line >= 1);
    if (k > 0) FUZZ_CHECK(m.calls[k - 1].source <= c.source);
    called[static_cast<std::size_t>(c.to)] = true;
  }
  for (int i = 0; i < count; ++i)
    if (m.nodes[static_cast<std::size_t>(i)].kind == NodeKind::kExternal)
      FUZZ_CHECK(called[static_cast<std::size_t>(i)]);
  for (std::size_t k = 0; k < m.roots.size(); ++k) {
    FUZZ_CHECK(m.roots[k] >= 0 && m.roots[k] < count);
    FUZZ_CHECK(m.nodes[static_cast<std::size_t>(m.roots[k])].kind == NodeKind::kProcedure);
    if (k > 0) FUZZ_CHECK(m.roots[k - 1] < m.roots[k]);
  }
}

// Pieces of this size give each source whole.
constexpr std::size_t kWhole = std::size_t{1} << 20;

// Reads every source from the bytes as given, and once more through a source of pieces.
Model run(const std::vector<std::string_view>& texts, std::size_t piece,
          const MarginsSetting& setting, const std::vector<std::string>& hide,
          std::vector<Diagnostic>& diagnostics) {
  std::vector<Source> sources;
  std::vector<ParsedSource> parsed;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string bytes;
    MemorySource in(texts[i], piece);
    char buf[1 << 16];
    long n;
    while ((n = in.read(buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
    std::vector<Diagnostic> d;
    if (piece == kWhole) {
      parsed.push_back(read_source(bytes, setting, d));
    } else {
      // Read in pieces, the source is read over its own bytes, as the driver reads its files;
      // in a block of just the room it is given, so that a write past it is caught.
      const std::size_t size = bytes.size();
      const std::unique_ptr<char[]> own(new char[size + 16]);
      std::memcpy(own.get(), bytes.data(), size);
      parsed.push_back(read_source(own.get(), size, size + 16, setting, d));
    }
    for (Diagnostic& x : d) {
      FUZZ_CHECK(x.source == -1 && x.line >= 0 && !x.message.empty());
      x.source = static_cast<int>(i);
      diagnostics.push_back(std::move(x));
    }
    std::string path = std::to_string(i);
    path += ".pli";
    sources.push_back({std::move(path), parsed.back().margins});
  }
  return link_program(std::move(sources), std::move(parsed), hide, diagnostics);
}

FUZZ_CHECKER std::string describe(const std::vector<Diagnostic>& d) {
  std::string out;
  for (const Diagnostic& x : d)
    out += std::to_string(x.source) + ":" + std::to_string(x.line) + ":" + x.message + "\n";
  return out;
}

// The brief text trees of a part: lines without trailing spaces, and no more of them than the
// part's graph bounds (every subtree is drawn at most twice: once below a root of its own).
FUZZ_CHECKER void check_text(const std::string& text, const Part& part, std::size_t calls) {
  FUZZ_CHECK(text.empty() || text.back() == '\n');
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ++lines;
    FUZZ_CHECK(i == 0 || text[i - 1] != ' ');
  }
  FUZZ_CHECK(lines <= 2 * (part.roots.size() + calls));
}

// One digraph, every byte of it a printable one or a line end.
FUZZ_CHECKER void check_dot(const std::string& dot) {
  FUZZ_CHECK(dot.rfind("digraph program {\n", 0) == 0);
  FUZZ_CHECK(dot.size() >= 2 && dot.compare(dot.size() - 2, 2, "}\n") == 0);
  for (char c : dot) FUZZ_CHECK(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
}

void check_views(const Model& model, bool tag_jump, bool shift_jis) {
  TextSettings settings;
  settings.brief = true;
  settings.tag_jump = tag_jump;
  settings.encoding = shift_jis ? Encoding::kShiftJis : Encoding::kUtf8;
  std::vector<Diagnostic> ignored;
  ViewRequest request;
  const Part whole = select_part(model, request, ignored);
  MemorySink text, dot;
  FUZZ_CHECK(write_text(model, whole, settings, text));
  check_text(text.bytes, whole, model.calls.size());
  FUZZ_CHECK(write_dot(model, whole, dot));
  check_dot(dot.bytes);
  if (model.nodes.empty()) return;
  request.callers = {model.nodes.back().name};
  const Part callers = select_part(model, request, ignored);
  MemorySink caller_text;
  FUZZ_CHECK(write_text(model, callers, settings, caller_text));
  check_text(caller_text.bytes, callers, model.calls.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t piece = kPieces[data[0] & 7];
  const int margins = (data[0] >> 3) & 7;
  MarginsSetting setting;
  if (margins >= 4) setting = {false, kGiven[margins - 4]};
  std::vector<std::string> hide;
  for (int b = 0; b < 8; ++b)
    if (data[1] & (1 << b)) hide.emplace_back(kHideNames[b]);

  std::vector<std::string_view> texts;
  std::string_view rest = input.substr(2);
  while (texts.size() < 8) {
    const std::size_t split = rest.find("\n@@\n");
    texts.push_back(rest.substr(0, split));
    if (split == std::string_view::npos) break;
    rest = rest.substr(split + 4);
  }

  std::vector<Diagnostic> whole_diags;
  const Model whole = run(texts, kWhole, setting, hide, whole_diags);
  check_model(whole, texts.size());
  check_views(whole, (data[0] & 0x40) != 0, (data[0] & 0x80) != 0);
  for (const Diagnostic& d : whole_diags)
    FUZZ_CHECK(d.source >= -1 && d.source < static_cast<int>(texts.size()));

  std::vector<Diagnostic> piece_diags;
  const Model pieces = run(texts, piece, setting, hide, piece_diags);
  FUZZ_CHECK(describe(whole) == describe(pieces));
  FUZZ_CHECK(describe(whole_diags) == describe(piece_diags));
  return 0;
}
