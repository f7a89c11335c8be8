// The linked program: its sources, its procedures and external names (the nodes), every call
// site between them, and the roots. Every view is made from this model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zekra::program {

// Columns of a line read as source text; right == 0 means no right margin.
struct Margins {
  int left = 1;   // first column read (1-based)
  int right = 0;  // last column read, or 0 for the end of the line
};

// One source of the program, in the order it was read.
struct Source {
  std::string path;  // the path as formed from the operands
  Margins margins;   // the columns used for this source
};

enum class NodeKind : std::uint8_t { kProcedure, kExternal };

// A procedure of the program, or an external name (called, but defined in no source).
// Node ids are index + 1 in Model::nodes.
struct Node {
  NodeKind kind = NodeKind::kProcedure;  // procedure or external name
  std::string name;                      // as written at the heading (external: first call site)
  std::string folded;                    // name with ASCII letters in upper case, for lookups
  int source = -1;                       // procedure: index into Model::sources; external: -1
  int line = 0;                          // procedure: line of its heading's first label
  int parent = -1;                       // index of the enclosing procedure's node, or -1
  std::vector<std::string> entries;      // further entry names, as written, in source order
  bool main = false;                     // OPTIONS(MAIN) in the heading
  bool implicit = false;                 // the implicit MAIN of a source's outer call sites
};

enum class CallKind : std::uint8_t { kCall, kFunction };

// One call statement or function reference.
struct CallSite {
  int from = -1;                    // index of the calling node
  int to = -1;                      // index of the called node
  int source = -1;                  // index of the source it stands in
  int line = 0;                     // line of CALL, or of the referenced name
  CallKind kind = CallKind::kCall;  // CALL statement or function reference
};

// The whole program after linking and hiding; nodes in procedure order then external names,
// call sites in source order, roots in procedure order.
struct Model {
  std::vector<Source> sources;  // every source read, in order
  std::vector<Node> nodes;      // procedures, then external names
  std::vector<CallSite> calls;  // every call site, in order
  std::vector<int> roots;       // indexes of the root procedures, in procedure order
};

// Runs task(i) for every i below count, some perhaps at once, and returns when all are done.
using ForEachIndex =
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

}  // namespace zekra::program
