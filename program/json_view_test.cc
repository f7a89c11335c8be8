// Tests of the JSON view over hand-built models: the layout and key order, the part's nodes
// and call sites under their whole-program ids, string escaping and invalid UTF-8.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "io/memory_io_test.h"
#include "program/views.h"

namespace zekra::program {
namespace {

// Small builders make nodes, a model and the part to show; json() runs them through write_json
// into a memory sink and hands back the bytes, which the tests compare whole or search for
// fragments. Models refer to nodes by index from 0, while the text gives ids from 1, so an
// expected id is one more than the index in the model. Source numbers are not shifted. The tests
// share no state: each builds its own model.
Node procedure(std::string name, int source, int line, int parent = -1) {
  Node n;
  n.name = n.folded = std::move(name);
  n.source = source;
  n.line = line;
  n.parent = parent;
  return n;
}

// Source, line and parent stay at their defaults, since the writer closes an external node's
// object right after its kind.
Node external(std::string name) {
  Node n;
  n.kind = NodeKind::kExternal;
  n.name = n.folded = std::move(name);
  return n;
}

// Call it once the model is complete: the writer takes an index past the end of a flag vector as
// not shown, so a node or call added later would be left out without an error.
Part whole(const Model& m) {
  Part p;
  p.node_shown.assign(m.nodes.size(), true);
  p.call_shown.assign(m.calls.size(), true);
  p.roots = m.roots;
  return p;
}

// A failed write is recorded without stopping, so the caller still compares whatever bytes the
// sink took.
std::string json(const Model& m, const Part& p) {
  MemorySink out;
  EXPECT_TRUE(write_json(m, p, out));
  return out.bytes;
}

// The order of the nodes matters, as parents, calls and roots name them by position: Calc's parent
// 0 is PAYROLL and is written as 1, while the default parent -1 is written as null.
Model payroll() {
  Model m;
  m.sources = {{"src/PAY.pli", {2, 72}}, {"src/io.pli", {1, 0}}};
  Node pay = procedure("PAYROLL", 0, 1);
  pay.main = true;
  Node calc = procedure("Calc", 0, 12, 0);
  calc.entries = {"CALC2", "calc3"};
  Node implicit = procedure("MAIN", 1, 1);
  implicit.implicit = true;
  m.nodes = {pay, calc, implicit, procedure("PUTREC", 1, 4), external("DBREAD")};
  m.calls = {{0, 1, 0, 16, CallKind::kCall},
             {1, 4, 0, 20, CallKind::kFunction},
             {2, 3, 1, 2, CallKind::kCall}};
  m.roots = {0, 2};
  return m;
}

// Comparing the whole text also pins the separators: every element is formatted with a comma
// before it, and the first of each array must lose it.
TEST(WriteJson, TheWholeProgramOneElementALine) {
  const Model m = payroll();
  EXPECT_EQ(
      json(m, whole(m)),
      "{\"format\": \"zekra-program\", \"version\": 1,\n"
      " \"sources\": [\n"
      "   {\"path\": \"src/PAY.pli\", \"margins\": [2, 72]},\n"
      "   {\"path\": \"src/io.pli\", \"margins\": [1, 0]}],\n"
      " \"nodes\": [\n"
      "   {\"id\": 1, \"name\": \"PAYROLL\", \"kind\": \"procedure\", \"source\": 0, "
      "\"line\": 1, \"parent\": null, \"entries\": [], \"main\": true, \"implicit\": false},\n"
      "   {\"id\": 2, \"name\": \"Calc\", \"kind\": \"procedure\", \"source\": 0, "
      "\"line\": 12, \"parent\": 1, \"entries\": [\"CALC2\", \"calc3\"], \"main\": false, "
      "\"implicit\": false},\n"
      "   {\"id\": 3, \"name\": \"MAIN\", \"kind\": \"procedure\", \"source\": 1, "
      "\"line\": 1, \"parent\": null, \"entries\": [], \"main\": false, \"implicit\": true},\n"
      "   {\"id\": 4, \"name\": \"PUTREC\", \"kind\": \"procedure\", \"source\": 1, "
      "\"line\": 4, \"parent\": null, \"entries\": [], \"main\": false, \"implicit\": false},\n"
      "   {\"id\": 5, \"name\": \"DBREAD\", \"kind\": \"external\"}],\n"
      " \"calls\": [\n"
      "   {\"from\": 1, \"to\": 2, \"source\": 0, \"line\": 16, \"kind\": \"call\"},\n"
      "   {\"from\": 2, \"to\": 5, \"source\": 0, \"line\": 20, \"kind\": \"function\"},\n"
      "   {\"from\": 3, \"to\": 4, \"source\": 1, \"line\": 2, \"kind\": \"call\"}],\n"
      " \"roots\": [1, 3]}\n");
}

// Calc keeps parent 1 although PAYROLL itself is not shown, so an id in the text may name a node
// the text does not hold.
TEST(WriteJson, APartKeepsEverySourceAndTheWholeProgramsIds) {
  const Model m = payroll();
  Part p;
  p.node_shown = {false, true, false, false, true};
  p.call_shown = {false, true, false};
  p.roots = {1};
  EXPECT_EQ(json(m, p),
            "{\"format\": \"zekra-program\", \"version\": 1,\n"
            " \"sources\": [\n"
            "   {\"path\": \"src/PAY.pli\", \"margins\": [2, 72]},\n"
            "   {\"path\": \"src/io.pli\", \"margins\": [1, 0]}],\n"
            " \"nodes\": [\n"
            "   {\"id\": 2, \"name\": \"Calc\", \"kind\": \"procedure\", \"source\": 0, "
            "\"line\": 12, \"parent\": 1, \"entries\": [\"CALC2\", \"calc3\"], \"main\": false, "
            "\"implicit\": false},\n"
            "   {\"id\": 5, \"name\": \"DBREAD\", \"kind\": \"external\"}],\n"
            " \"calls\": [\n"
            "   {\"from\": 2, \"to\": 5, \"source\": 0, \"line\": 20, \"kind\": \"function\"}],\n"
            " \"roots\": [2]}\n");
}

// An array of no elements makes no pieces, so its brackets close with no line break between them.
TEST(WriteJson, AnEmptyProgram) {
  const Model m;
  EXPECT_EQ(json(m, whole(m)),
            "{\"format\": \"zekra-program\", \"version\": 1,\n"
            " \"sources\": [],\n"
            " \"nodes\": [],\n"
            " \"calls\": [],\n"
            " \"roots\": []}\n");
}

TEST(WriteJson, StringsAreEscapedAndInvalidUtf8Replaced) {
  struct Case {
    std::string path;      // as read
    std::string expected;  // as written, quotes included
  };
  const Case cases[] = {
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"t\tn\nr\rb\bf\f\x01\x1f\x7f", "\"t\\tn\\nr\\rb\\bf\\f\\u0001\\u001f\x7f\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"caf\xC3\xA9 \xE2\x94\x9C \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x94\x9C \xF0\x9F\x98\x80\""},
      // Shift-JIS "├" (0x84 0xA5): two bytes that begin no UTF-8 sequence.
      {"\x84\xA5", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      // Overlong, surrogate, above U+10FFFF, cut short at the end and before ASCII.
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"x\xE2\x94", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xE2\x94y", "\"\xEF\xBF\xBD\xEF\xBF\xBDy\""},
      {"\xFF", "\"\xEF\xBF\xBD\""},
      // Below the least of three and four bytes, a lead byte past U+10FFFF, a second byte
      // that is no continuation.
      {"E\xE0\x80\x80", "\"E\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"G\xF0\x8F\xBF\xBF", "\"G\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"E\xF5\x80\x80\x80", "\"E\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"I\xE2\x82\xC0", "\"I\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    Model m;
    m.sources = {{c.path, {1, 0}}};
    m.nodes = {external(c.path)};
    const std::string out = json(m, whole(m));
    // The key before and the comma after make the match cover the whole string, so extra or
    // missing bytes at either end fail too.
    EXPECT_NE(out.find("{\"path\": " + c.expected + ", "), std::string::npos) << out;
    EXPECT_NE(out.find("\"name\": " + c.expected + ", "), std::string::npos) << out;
  }
}

// A large view is formatted in pieces, perhaps side by side: the text is the same whatever
// order the pieces are made in, also when the first element shown lies in a later piece or
// an array shows nothing.
TEST(WriteJson, PiecesMadeInAnyOrder) {
  // With 1024 elements a piece, these make 3, 5 and 7 pieces; an array of fewer than two pieces
  // would not go through the ForEachIndex.
  Model m;
  for (int s = 0; s < 2500; ++s) m.sources.push_back({"s" + std::to_string(s) + ".pli", {1, 0}});
  for (int n = 0; n < 5000; ++n) m.nodes.push_back(procedure("P" + std::to_string(n), n % 2500, n));
  for (int c = 0; c < 7000; ++c)
    m.calls.push_back({c % 5000, (c + 1) % 5000, 0, c, CallKind::kCall});
  m.roots = {4000};
  // Pieces 0 and 1 of the nodes come out empty, and node 3000 lies in piece 2 (2048 to 3071),
  // which must then be the one to lose its comma.
  Part late = whole(m);  // only nodes from 3000 on; no call site
  for (std::size_t n = 0; n < 3000; ++n) late.node_shown[n] = false;
  late.call_shown.assign(m.calls.size(), false);
  // The hardest order for handing on: every piece waits in memory until piece 0, made last, lets
  // them all be written.
  const ForEachIndex backwards = [](std::size_t count,
                                    const std::function<void(std::size_t)>& task) {
    for (std::size_t i = count; i-- > 0;) task(i);
  };
  for (const Part& part : {whole(m), late}) {
    const std::string one_by_one = json(m, part);
    MemorySink out;
    EXPECT_TRUE(write_json(m, part, out, backwards));
    EXPECT_EQ(out.bytes, one_by_one);
  }
  // Equal texts could both be wrong in the same way, so the places where pieces meet the brackets
  // are checked on their own.
  const std::string text = json(m, late);
  EXPECT_NE(text.find(" \"nodes\": [\n   {\"id\": 3001, \"name\": \"P3000\""), std::string::npos);
  EXPECT_NE(text.find(" \"calls\": [],\n \"roots\": [4001]}\n"), std::string::npos);
  EXPECT_NE(json(m, whole(m)).find("\"line\": 6999, \"kind\": \"call\"}],\n"), std::string::npos);
}

// The view is much longer than 100 bytes; the failure is remembered while the rest is still handed
// on, and shows only in the final result.
TEST(WriteJson, AFailedWriteIsReported) {
  const Model m = payroll();
  MemorySink small(100);
  EXPECT_FALSE(write_json(m, whole(m), small));
}

}  // namespace
}  // namespace zekra::program
