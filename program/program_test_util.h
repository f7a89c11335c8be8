// Test helpers of the program form: sources read and linked in memory, and short texts of
// the model's procedures, call sites, roots and diagnostics to compare with.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "program/diagnostic.h"
#include "program/linker.h"
#include "program/model.h"
#include "program/reader.h"

namespace zekra::program::testing {

// A source for link_sources: its path and its bytes.
using File = std::pair<std::string, std::string>;

// Reads every file with the setting and links them; diagnostics get their source index.
inline Model link_sources(const std::vector<File>& files, std::vector<Diagnostic>* diags = nullptr,
                          const std::vector<std::string>& hide = {},
                          const MarginsSetting& setting = {}) {
  std::vector<Source> sources;
  std::vector<ParsedSource> parsed;
  std::vector<Diagnostic> all;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::vector<Diagnostic> d;
    parsed.push_back(read_source(files[i].second, setting, d));
    for (Diagnostic& x : d) {
      x.source = static_cast<int>(i);
      all.push_back(std::move(x));
    }
    sources.push_back({files[i].first, parsed.back().margins});
  }
  Model m = link_program(std::move(sources), std::move(parsed), hide, all);
  if (diags) *diags = std::move(all);
  return m;
}

inline Model link_one(const std::string& text, std::vector<Diagnostic>* diags = nullptr) {
  return link_sources({{"S.pli", text}}, diags);
}

// Call sites as "FROM>TO@LINE", a function reference with "f" after, separated by spaces;
// a call site of another source than the first gets "#SOURCE" before the "@".
inline std::string calls_of(const Model& m) {
  std::string out;
  for (const CallSite& c : m.calls) {
    if (!out.empty()) out += ' ';
    out += m.nodes[static_cast<std::size_t>(c.from)].name + ">" +
           m.nodes[static_cast<std::size_t>(c.to)].name;
    if (c.source != 0) {
      out += '#';
      out += std::to_string(c.source);
    }
    out += '@';
    out += std::to_string(c.line);
    if (c.kind == CallKind::kFunction) out += "f";
  }
  return out;
}

// Nodes as "NAME@LINE" (with "#SOURCE" when not the first), "^PARENT", "[ENTRY,...]", "!"
// for main, "~" for implicit; external names as "NAME?".
inline std::string nodes_of(const Model& m) {
  std::string out;
  for (const Node& n : m.nodes) {
    if (!out.empty()) out += ' ';
    if (n.kind == NodeKind::kExternal) {
      out += n.name + "?";
      continue;
    }
    out += n.name;
    if (n.source != 0) {
      out += '#';
      out += std::to_string(n.source);
    }
    out += '@';
    out += std::to_string(n.line);
    if (n.parent >= 0) {
      out += '^';
      out += m.nodes[static_cast<std::size_t>(n.parent)].name;
    }
    if (!n.entries.empty()) {
      out += "[";
      for (std::size_t i = 0; i < n.entries.size(); ++i) out += (i ? "," : "") + n.entries[i];
      out += "]";
    }
    if (n.main) out += "!";
    if (n.implicit) out += "~";
  }
  return out;
}

inline std::string roots_of(const Model& m) {
  std::string out;
  for (int r : m.roots) {
    if (!out.empty()) out += ' ';
    out += m.nodes[static_cast<std::size_t>(r)].name;
  }
  return out;
}

// Diagnostics as "SOURCE:LINE: message" joined by " | ".
inline std::string diags_of(const std::vector<Diagnostic>& d) {
  std::string out;
  for (const Diagnostic& x : d) {
    if (!out.empty()) out += " | ";
    out += std::to_string(x.source);
    out += ':';
    out += std::to_string(x.line);
    out += ": ";
    out += x.message;
  }
  return out;
}

}  // namespace zekra::program::testing
