// Choosing the part of the program a view shows: a walk along the calls (forwards from the
// roots, or backwards from the --callers names) with an explicit queue, cut at the depth.
#include "program/part.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "program/names.h"

namespace zekra::program {
namespace {

// The nodes carrying each name (procedure or external name, not entry names), in the order
// of the names and within one name in node order, each node once.
std::vector<int> nodes_named(const Model& model, const std::vector<std::string>& names,
                             std::string_view option, std::vector<Diagnostic>& diagnostics) {
  // Per name, its nodes in node order: each name given is looked up once, however many
  // names and nodes there are.
  std::unordered_map<std::string_view, std::vector<int>> by_name;
  by_name.reserve(model.nodes.size());
  for (std::size_t i = 0; i < model.nodes.size(); ++i)
    by_name[model.nodes[i].folded].push_back(static_cast<int>(i));
  std::vector<int> found;
  for (const std::string& name : names) {
    const auto named = by_name.find(fold(name));
    if (named != by_name.end()) {
      // Taken once: the same name again adds nothing.
      found.insert(found.end(), named->second.begin(), named->second.end());
      named->second.clear();
      continue;
    }
    std::string message(option);
    message += ": no procedure or external name ";
    message += name;
    diagnostics.push_back({-1, 0, std::move(message)});
  }
  return found;
}

}  // namespace

Part select_part(const Model& model, const ViewRequest& request,
                 std::vector<Diagnostic>& diagnostics) {
  Part part;
  const std::size_t n = model.nodes.size();
  const std::size_t m = model.calls.size();
  part.callers = !request.callers.empty();
  if (part.callers) {
    part.roots = nodes_named(model, request.callers, "--callers", diagnostics);
  } else if (!request.roots.empty()) {
    part.roots = nodes_named(model, request.roots, "--root", diagnostics);
  } else {
    part.roots = model.roots;
    if (request.depth < 0) {
      part.node_shown.assign(n, true);
      part.call_shown.assign(m, true);
      return part;
    }
  }

  // The call sites of each node, grouped by the end the walk starts from.
  std::vector<std::size_t> first(n + 1, 0);
  const auto start_of = [&](const CallSite& c) { return part.callers ? c.to : c.from; };
  const auto end_of = [&](const CallSite& c) { return part.callers ? c.from : c.to; };
  for (const CallSite& c : model.calls) ++first[start_of(c) + 1];
  for (std::size_t i = 0; i < n; ++i) first[i + 1] += first[i];
  std::vector<std::size_t> sites(m);
  std::vector<std::size_t> fill(first.begin(), first.end() - 1);
  for (std::size_t k = 0; k < m; ++k) sites[fill[start_of(model.calls[k])]++] = k;

  // Breadth first, so that each node's distance is the fewest calls from a starting node.
  std::vector<int> distance(n, -1);
  std::vector<int> queue;
  queue.reserve(n);
  for (int r : part.roots) {
    distance[r] = 0;
    queue.push_back(r);
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int u = queue[head];
    if (request.depth >= 0 && distance[u] >= request.depth) continue;
    for (std::size_t s = first[u]; s < first[u + 1]; ++s) {
      const int v = end_of(model.calls[sites[s]]);
      if (distance[v] >= 0) continue;
      distance[v] = distance[u] + 1;
      queue.push_back(v);
    }
  }

  part.node_shown.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) part.node_shown[i] = distance[i] >= 0;
  part.call_shown.assign(m, false);
  for (std::size_t k = 0; k < m; ++k) {
    const int d = distance[start_of(model.calls[k])];
    part.call_shown[k] = d >= 0 && (request.depth < 0 || d < request.depth);
  }
  return part;
}

}  // namespace zekra::program
