// Tests of choosing the part a view shows: the whole program, what --root names reach, what
// reaches --callers names, and the --depth cut, over small hand-built models.
#include "program/part.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zekra::program {
namespace {

// A model of procedures (names), then external names, and calls "FROM>TO" by name.
Model model_of(std::vector<std::string> procedures, std::vector<std::string> externals,
               std::vector<std::pair<int, int>> calls, std::vector<int> roots) {
  Model m;
  m.sources.push_back({"a.pli", {1, 0}});
  for (std::string& p : procedures) {
    Node n;
    n.name = p;
    for (char& c : p) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    n.folded = p;
    n.source = 0;
    n.line = static_cast<int>(m.nodes.size()) + 1;
    m.nodes.push_back(n);
  }
  for (const std::string& e : externals) {
    Node n;
    n.kind = NodeKind::kExternal;
    n.name = n.folded = e;
    m.nodes.push_back(n);
  }
  int line = 100;
  for (const auto& [from, to] : calls) m.calls.push_back({from, to, 0, line++, CallKind::kCall});
  m.roots = std::move(roots);
  return m;
}

std::vector<int> indexes(const std::vector<bool>& v) {
  std::vector<int> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i]) out.push_back(static_cast<int>(i));
  }
  return out;
}

// MAIN(0) calls A(1) twice and X(5); A calls B(2); B calls C(3) and A (a cycle); D(4) is a
// second root calling B; X is external. Call sites: 0:0>1 1:0>1 2:0>5 3:1>2 4:2>3 5:2>1 6:4>2.
Model sample() {
  return model_of({"Main", "A", "B", "C", "D"}, {"X"},
                  {{0, 1}, {0, 1}, {0, 5}, {1, 2}, {2, 3}, {2, 1}, {4, 2}}, {0, 4});
}

TEST(SelectPart, TheWholeProgramWithoutNamesOrDepth) {
  const Model m = sample();
  std::vector<Diagnostic> d;
  const Part p = select_part(m, {}, d);
  EXPECT_EQ(indexes(p.node_shown), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(indexes(p.call_shown), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(p.roots, (std::vector<int>{0, 4}));
  EXPECT_FALSE(p.callers);
  EXPECT_TRUE(d.empty());
}

TEST(SelectPart, RootsCallersAndDepth) {
  struct Case {
    const char* what;
    ViewRequest request;
    std::vector<int> nodes;  // shown
    std::vector<int> calls;  // shown
    std::vector<int> roots;
  };
  const Case cases[] = {
      {"root reaches through the cycle", {{"b"}, {}, -1}, {1, 2, 3}, {3, 4, 5}, {2}},
      {"roots in the order given, each once",
       {{"d", "Main", "D"}, {}, -1},
       {0, 1, 2, 3, 4, 5},
       {0, 1, 2, 3, 4, 5, 6},
       {4, 0}},
      {"a root that is an external name", {{"x"}, {}, -1}, {5}, {}, {5}},
      {"depth 0 is the roots alone", {{}, {}, 0}, {0, 4}, {}, {0, 4}},
      {"depth 1 of the whole program", {{}, {}, 1}, {0, 1, 2, 4, 5}, {0, 1, 2, 6}, {0, 4}},
      {"depth 2 below MAIN", {{"MAIN"}, {}, 2}, {0, 1, 2, 5}, {0, 1, 2, 3}, {0}},
      {"callers of C up to what nothing calls",
       {{}, {"c"}, -1},
       {0, 1, 2, 3, 4},
       {0, 1, 3, 4, 5, 6},
       {3}},
      {"callers of C, depth 1", {{}, {"C"}, 1}, {2, 3}, {4}, {3}},
      {"callers of C, depth 2", {{}, {"C"}, 2}, {1, 2, 3, 4}, {3, 4, 6}, {3}},
      {"callers of an external name", {{}, {"X"}, -1}, {0, 5}, {2}, {5}},
  };
  const Model m = sample();
  for (const Case& c : cases) {
    std::vector<Diagnostic> d;
    const Part p = select_part(m, c.request, d);
    EXPECT_EQ(indexes(p.node_shown), c.nodes) << c.what;
    EXPECT_EQ(indexes(p.call_shown), c.calls) << c.what;
    EXPECT_EQ(p.roots, c.roots) << c.what;
    EXPECT_EQ(p.callers, !c.request.callers.empty()) << c.what;
    EXPECT_TRUE(d.empty()) << c.what;
  }
}

TEST(SelectPart, OneNameOfSeveralNodesSelectsAllButNotEntryNames) {
  // Two procedures named P in two sources and an external P share one folded name; Q has the
  // entry name R, which selects nothing.
  Model m = model_of({"P", "p", "Q"}, {"P"}, {{2, 0}}, {0, 1, 2});
  m.nodes[2].entries = {"R"};
  std::vector<Diagnostic> d;
  const Part p = select_part(m, {{"P", "R"}, {}, -1}, d);
  EXPECT_EQ(p.roots, (std::vector<int>{0, 1, 3}));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].source, -1);
  EXPECT_EQ(d[0].message, "--root: no procedure or external name R");
}

TEST(SelectPart, UnknownNamesAloneSelectNothing) {
  const Model m = sample();
  std::vector<Diagnostic> d;
  const Part p = select_part(m, {{}, {"NOPE", "Nope2"}, -1}, d);
  EXPECT_TRUE(indexes(p.node_shown).empty());
  EXPECT_TRUE(indexes(p.call_shown).empty());
  EXPECT_TRUE(p.roots.empty());
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].message, "--callers: no procedure or external name Nope2");
}

TEST(SelectPart, ALongChainIsWalkedWithoutRecursion) {
  constexpr int kLength = 200000;
  std::vector<std::string> names;
  std::vector<std::pair<int, int>> calls;
  for (int i = 0; i < kLength; ++i) {
    names.push_back(std::string(1, 'P').append(std::to_string(i)));
    if (i > 0) calls.push_back({i - 1, i});
  }
  const Model m = model_of(names, {}, calls, {0});
  std::vector<Diagnostic> d;
  const Part callers = select_part(m, {{}, {"P199999"}, -1}, d);
  EXPECT_EQ(indexes(callers.node_shown).size(), static_cast<std::size_t>(kLength));
  const Part cut = select_part(m, {{}, {}, 1000}, d);
  EXPECT_EQ(indexes(cut.node_shown).size(), 1001u);
  EXPECT_EQ(indexes(cut.call_shown).size(), 1000u);
}

}  // namespace
}  // namespace zekra::program
