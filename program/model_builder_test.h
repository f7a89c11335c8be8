// Shared by the view tests: a model put together by hand, node by node and call by call, and
// the part that shows all of it.
#pragma once

#include <string>
#include <vector>

#include "program/model.h"
#include "program/part.h"

namespace zekra::program::testing {

// Builds a model; every function returns the index of what it added.
struct ModelBuilder {
  Model model;  // what has been added so far

  int source(const std::string& path) {
    model.sources.push_back({path, {}});
    return static_cast<int>(model.sources.size()) - 1;
  }
  int procedure(const std::string& name, int source, int line, int parent = -1) {
    Node n;
    n.name = name;
    n.folded = name;
    n.source = source;
    n.line = line;
    n.parent = parent;
    model.nodes.push_back(n);
    return static_cast<int>(model.nodes.size()) - 1;
  }
  int external(const std::string& name) {
    Node n;
    n.kind = NodeKind::kExternal;
    n.name = name;
    n.folded = name;
    model.nodes.push_back(n);
    return static_cast<int>(model.nodes.size()) - 1;
  }
  int call(int from, int to, int source, int line, CallKind kind = CallKind::kCall) {
    model.calls.push_back({from, to, source, line, kind});
    return static_cast<int>(model.calls.size()) - 1;
  }
  // The whole model, with these trees (default: the model's roots).
  Part whole(std::vector<int> roots = {}, bool callers = false) const {
    Part p;
    p.node_shown.assign(model.nodes.size(), true);
    p.call_shown.assign(model.calls.size(), true);
    p.roots = roots.empty() ? model.roots : roots;
    p.callers = callers;
    return p;
  }
};

}  // namespace zekra::program::testing
