// The DOT view: the part of the program as one Graphviz digraph, a cluster per source holding
// its procedures, external names outside, one edge per caller and callee.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "program/utf8.h"
#include "program/views.h"

namespace zekra::program {

namespace {

// Appends text as a DOT quoted string that Graphviz shows as the text itself: quotes and
// backslashes escaped (a backslash would start one of its label escapes), "&" as an entity
// (labels take HTML entities), control bytes and bytes that are not UTF-8 as U+FFFD.
void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (c == '&') {
      out += "&amp;";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {  // NOLINT(bugprone-branch-clone): shown as bad UTF-8 is
      out += kReplacementCharacter;
      ++i;
    } else if (const std::size_t n = utf8_length(text.substr(i)); n == 0) {
      out += kReplacementCharacter;
      ++i;
    } else {
      out.append(text.data() + i, n);
      i += n;
    }
  }
  out.push_back('"');
}

// Node statements are named after the node's id, which is the same in every part.
void append_node_id(std::string& out, int index) {
  out.push_back('n');
  out += std::to_string(index + 1);
}

// One edge: the call sites between one caller and one callee.
struct Edge {
  int from;       // index of the caller
  int to;         // index of the callee
  int sites;      // number of call sites
  bool any_call;  // at least one of them is a CALL statement
};

}  // namespace

bool write_dot(const Model& model, const Part& part, ByteSink& sink) {
  const int n = static_cast<int>(model.nodes.size());
  auto shown = [&](int i) {
    return i >= 0 && i < n && (part.node_shown.empty() || part.node_shown[i]);
  };
  // The newer ranking: the older one can fail to lay out (or crash on) edges between
  // clusters, which every call from one source to another is.
  std::string out = "digraph program {\n  newrank=true;\n  node [shape=box];\n";

  // The clusters, in source order, each with its procedures in procedure order.
  const int sources = static_cast<int>(model.sources.size());
  std::vector<std::vector<int>> in_source(sources);
  for (int i = 0; i < n; ++i) {
    const Node& node = model.nodes[i];
    if (shown(i) && node.kind == NodeKind::kProcedure && node.source >= 0 && node.source < sources)
      in_source[node.source].push_back(i);
  }
  for (int s = 0; s < sources; ++s) {
    if (in_source[s].empty()) continue;
    out += "  subgraph cluster_";
    out += std::to_string(s);
    out += " {\n    label=";
    append_quoted(out, model.sources[s].path);
    out += ";\n";
    for (int i : in_source[s]) {
      out += "    ";
      append_node_id(out, i);
      out += " [label=";
      append_quoted(out, model.nodes[i].name);
      out += "];\n";
    }
    out += "  }\n";
  }
  // External names, and a procedure whose source is not known, outside any cluster.
  for (int i = 0; i < n; ++i) {
    const Node& node = model.nodes[i];
    if (!shown(i)) continue;
    const bool external = node.kind == NodeKind::kExternal;
    if (!external && node.source >= 0 && node.source < sources) continue;
    out += "  ";
    append_node_id(out, i);
    out += " [label=";
    append_quoted(out, node.name);
    out += external ? ", style=dashed];\n" : "];\n";
  }

  // The edges, in the order of their first call site.
  std::vector<Edge> edges;
  std::unordered_map<std::uint64_t, std::size_t> edge_of;
  for (std::size_t c = 0; c < model.calls.size(); ++c) {
    if (!part.call_shown.empty() && !part.call_shown[c]) continue;
    const CallSite& call = model.calls[c];
    if (!shown(call.from) || !shown(call.to)) continue;
    const std::uint64_t key =
        (static_cast<std::uint64_t>(call.from) << 32) | static_cast<std::uint32_t>(call.to);
    const auto [it, added] = edge_of.try_emplace(key, edges.size());
    if (added) edges.push_back({call.from, call.to, 0, false});
    Edge& e = edges[it->second];
    ++e.sites;
    if (call.kind == CallKind::kCall) e.any_call = true;
  }
  for (const Edge& e : edges) {
    out += "  ";
    append_node_id(out, e.from);
    out += " -> ";
    append_node_id(out, e.to);
    if (e.sites > 1 || !e.any_call) {
      out += " [";
      if (e.sites > 1) {
        out += "label=\"";
        out += std::to_string(e.sites);
        out += e.any_call ? "\"" : "\", ";
      }
      if (!e.any_call) out += "style=dashed";
      out += "]";
    }
    out += ";\n";
  }
  out += "}\n";
  return sink.write(out.data(), out.size());
}

}  // namespace zekra::program
