// The text view: call trees and caller trees drawn line by line, in UTF-8 as tree(1) draws
// them or in the report form's Shift-JIS columns, optionally with "PATH:LINE: " in front.
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "program/views.h"

namespace zekra::program {

namespace {

// The drawing characters of one encoding: the connector in front of a name and the column
// that stands under it on the lines below.
struct Strokes {
  std::string_view branch;       // a line with more lines of the same caller below it
  std::string_view last;         // the last line of its caller
  std::string_view branch_down;  // the column under a branch line
  std::string_view last_down;    // the column under a last line
};

constexpr Strokes kUtf8Strokes = {"\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80 ",  // "├── "
                                  "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80 ",  // "└── "
                                  "\xE2\x94\x82   ",                        // "│   "
                                  "    "};

// The report form's columns: a two-byte connector and a two-byte stroke, then the name; five
// bytes a column.
constexpr Strokes kShiftJisStrokes = {"\x84\xA5\x84\x9F",  // "├─"
                                      "\x84\xA4\x84\x9F",  // "└─"
                                      "\x84\xA0   ",       // "│   "
                                      "     "};

// One line below another: a node reached from the node above and where that was first seen.
struct Branch {
  int node;        // the node drawn on the line
  int first_call;  // index of the first call site between the two nodes
  int more;        // further call sites between them
};

// The branches below every node, in call-site order, each other node once (offsets into items
// per node, as in a compressed sparse row).
struct Branches {
  std::vector<int> start;     // items of node i are items[start[i] .. start[i + 1])
  std::vector<Branch> items;  // every branch, grouped by node
};

// Groups the shown call sites by caller (or, for caller trees, by callee) keeping their order,
// then keeps one branch per other end with the count of the rest.
Branches collect_branches(const Model& model, const Part& part, bool callers) {
  const int n = static_cast<int>(model.nodes.size());
  auto shown_node = [&](int i) {
    return i >= 0 && i < n && (part.node_shown.empty() || part.node_shown[i]);
  };
  std::vector<int> by_node(n + 1, 0);
  std::vector<int> order;
  order.reserve(model.calls.size());
  for (std::size_t c = 0; c < model.calls.size(); ++c) {
    if (!part.call_shown.empty() && !part.call_shown[c]) continue;
    const CallSite& call = model.calls[c];
    if (!shown_node(call.from) || !shown_node(call.to)) continue;
    ++by_node[(callers ? call.to : call.from) + 1];
    order.push_back(static_cast<int>(c));
  }
  for (int i = 0; i < n; ++i) by_node[i + 1] += by_node[i];
  std::vector<int> grouped(order.size());
  std::vector<int> fill(by_node.begin(), by_node.end() - 1);
  for (int c : order) {
    const CallSite& call = model.calls[c];
    grouped[fill[callers ? call.to : call.from]++] = c;
  }

  Branches b;
  b.start.assign(n + 1, 0);
  b.items.reserve(grouped.size());
  std::vector<int> seen_in(n, -1);  // per other end: the node whose branches last held it
  std::vector<int> item_of(n, 0);   // per other end: its branch there
  for (int i = 0; i < n; ++i) {
    b.start[i] = static_cast<int>(b.items.size());
    for (int k = by_node[i]; k < by_node[i + 1]; ++k) {
      const CallSite& call = model.calls[grouped[k]];
      const int other = callers ? call.from : call.to;
      if (seen_in[other] == i) {
        ++b.items[item_of[other]].more;
        continue;
      }
      seen_in[other] = i;
      item_of[other] = static_cast<int>(b.items.size());
      b.items.push_back({other, grouped[k], 0});
    }
  }
  b.start[n] = static_cast<int>(b.items.size());
  return b;
}

// Writes the view in pieces, so that a large tree costs few writes.
class Output {
 public:
  explicit Output(ByteSink& sink) : sink_(sink) { buf_.reserve(kFlushAt + 4096); }
  std::string& buf() { return buf_; }
  // Ends the line and hands the bytes over once enough have gathered; false once a write failed.
  bool end_line() {
    buf_.push_back('\n');
    return buf_.size() < kFlushAt || flush();
  }
  bool flush() {
    if (!buf_.empty() && ok_) ok_ = sink_.write(buf_.data(), buf_.size());
    buf_.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  ByteSink& sink_;   // where the view goes
  std::string buf_;  // bytes not handed over yet
  bool ok_ = true;   // no write has failed
};

void append_number(std::string& out, long v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

void append_tag(std::string& out, const Model& model, int source, int line) {
  if (source >= 0 && source < static_cast<int>(model.sources.size()))
    out += model.sources[source].path;
  out.push_back(':');
  append_number(out, line);
  out += ": ";
}

// One run of the view: the model, the branches and what every walk shares.
class TreeWriter {
 public:
  TreeWriter(const Model& model, const Part& part, const TextSettings& settings, ByteSink& sink)
      : model_(model),
        settings_(settings),
        callers_(part.callers),
        strokes_(settings.encoding == Encoding::kShiftJis ? kShiftJisStrokes : kUtf8Strokes),
        branches_(collect_branches(model, part, part.callers)),
        on_path_(model.nodes.size(), false),
        drawn_(model.nodes.size(), false),
        out_(sink) {}

  bool write(const std::vector<int>& roots) {
    bool first = true;
    for (int root : roots) {
      if (root < 0 || root >= static_cast<int>(model_.nodes.size())) continue;
      if (!first && !out_.end_line()) return false;
      first = false;
      if (!draw_tree(root)) return false;
    }
    return out_.flush();
  }

 private:
  // Where a root line jumps to: a procedure's heading, or an external name's first call site.
  void root_tag(int root) {
    const Node& node = model_.nodes[root];
    if (node.kind == NodeKind::kProcedure) {
      append_tag(out_.buf(), model_, node.source, node.line);
      return;
    }
    for (const CallSite& call : model_.calls)
      if (call.to == root) {
        append_tag(out_.buf(), model_, call.source, call.line);
        return;
      }
  }

  // Where a branch line jumps to: in a call tree a procedure's heading, an external name's
  // first call site from the caller above; in a caller tree the first call site.
  void branch_tag(const Branch& b) {
    const Node& node = model_.nodes[b.node];
    if (!callers_ && node.kind == NodeKind::kProcedure) {
      append_tag(out_.buf(), model_, node.source, node.line);
      return;
    }
    const CallSite& call = model_.calls[b.first_call];
    append_tag(out_.buf(), model_, call.source, call.line);
  }

  bool has_branches(int node) const { return branches_.start[node] != branches_.start[node + 1]; }

  // Draws one tree with an explicit stack of the nodes on the path to the current line.
  bool draw_tree(int root) {
    struct Frame {
      int node;          // the node whose branches are drawn
      int next;          // its next branch to draw
      int end;           // one past its last branch
      std::size_t cols;  // length of the column prefix of its branches' lines
    };
    std::string& buf = out_.buf();
    std::string columns;  // the columns in front of the connector at the current depth
    std::vector<Frame> path;

    if (settings_.tag_jump) root_tag(root);
    buf += model_.nodes[root].name;
    if (!out_.end_line()) return false;
    if (settings_.depth == 0) return true;
    on_path_[root] = true;
    if (has_branches(root)) drawn_[root] = true;
    path.push_back({root, branches_.start[root], branches_.start[root + 1], 0});

    while (!path.empty()) {
      Frame& f = path.back();
      if (f.next == f.end) {
        on_path_[f.node] = false;
        path.pop_back();
        continue;
      }
      const Branch b = branches_.items[f.next++];
      const bool last = f.next == f.end;
      columns.resize(f.cols);
      const int level = static_cast<int>(path.size());  // the line's level below the root
      const Node& node = model_.nodes[b.node];

      const bool recursive = on_path_[b.node];
      // A subtree drawn before is marked wherever its procedure comes again, also where the
      // depth would stop it anyway.
      const bool see_above = !recursive && settings_.brief && drawn_[b.node];
      const bool expand = !recursive && !see_above && has_branches(b.node) &&
                          (settings_.depth < 0 || level < settings_.depth);

      if (settings_.tag_jump) branch_tag(b);
      buf += columns;
      buf += last ? strokes_.last : strokes_.branch;
      buf += node.name;
      if (b.more > 0) {
        buf += "(+";
        append_number(buf, b.more);
        buf.push_back(')');
      }
      if (node.kind == NodeKind::kExternal) buf += " (external)";
      if (recursive) buf += " (recursive)";
      if (see_above) buf += " [see above]";
      if (!out_.end_line()) return false;

      if (!expand) continue;
      const std::size_t cols = f.cols;  // f is not valid once the path grows
      columns += last ? strokes_.last_down : strokes_.branch_down;
      on_path_[b.node] = true;
      drawn_[b.node] = true;
      path.push_back({b.node, branches_.start[b.node], branches_.start[b.node + 1],
                      cols + (last ? strokes_.last_down : strokes_.branch_down).size()});
    }
    return true;
  }

  const Model& model_;            // the program
  const TextSettings& settings_;  // depth, brief, jump prefixes and encoding
  const bool callers_;            // caller trees: the branches lead to the callers
  const Strokes& strokes_;        // the drawing characters of the encoding
  const Branches branches_;       // what is drawn below every node
  std::vector<bool> on_path_;     // per node: on the path from the root to the current line
  std::vector<bool> drawn_;       // per node: its branches were drawn in this run
  Output out_;                    // the lines written
};

}  // namespace

bool write_text(const Model& model, const Part& part, const TextSettings& settings, ByteSink& out) {
  TreeWriter writer(model, part, settings, out);
  return writer.write(part.roots);
}

}  // namespace zekra::program
