// The part of the model a view shows: the whole program, what some roots reach, or what
// reaches some names, optionally cut at a depth. Ids stay those of the whole model.
#pragma once

#include <string>
#include <vector>

#include "program/diagnostic.h"
#include "program/model.h"

namespace zekra::program {

// What the command line asked to see.
struct ViewRequest {
  std::vector<std::string> roots;    // --root names, in order (empty: every root)
  std::vector<std::string> callers;  // --callers names, in order (non-empty: caller trees)
  int depth = -1;                    // --depth, or -1 for no limit
};

// The nodes and call sites of the part, by index into the model's vectors.
struct Part {
  std::vector<bool> node_shown;  // per node: in the part
  std::vector<bool> call_shown;  // per call site: in the part
  std::vector<int> roots;        // the trees to draw, in order: roots, --root or --callers nodes
  bool callers = false;          // true when the trees are caller trees (--callers)
};

// Selects the part; a --root or --callers name that the program does not hold is reported in
// diagnostics (source -1) and selects nothing.
Part select_part(const Model& model, const ViewRequest& request,
                 std::vector<Diagnostic>& diagnostics);

}  // namespace zekra::program
