// Tests of the DOT view: clusters, nodes and edges of a part, and quoting of paths and names.
// With ZEKRA_DOT_DIR set, every graph made here is also written there for Graphviz to render.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "io/memory_io_test.h"
#include "program/model_builder_test.h"
#include "program/views.h"

namespace zekra::program {
namespace {

using testing::ModelBuilder;

// Renders a part through write_dot into memory and returns the bytes, so that tests compare the
// exact text, order of nodes and edges included. It expects the write to succeed, which is why the
// failure test calls write_dot itself.
std::string dot(const Model& model, const Part& part) {
  MemorySink sink;
  EXPECT_TRUE(write_dot(model, part, sink));
  if (const char* dir = std::getenv("ZEKRA_DOT_DIR")) {
    // Counts over the whole run, not per test: a test that renders in a loop gets a new file name
    // each time instead of overwriting its last graph.
    static int made = 0;
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::ofstream(std::string(dir) + "/" + t->name() + "_" + std::to_string(++made) + ".dot",
                  std::ios::binary)
        << sink.bytes;
  }
  return sink.bytes;
}

// MAIN1 (one.pli) calls UTIL twice and DBREAD once; MAIN2 and UTIL (two.pli) call UTIL and
// DBREAD, MAIN2 by a function reference and UTIL by a call and a reference.
struct TwoFiles {
  ModelBuilder b;
  // Node indexes in the order they are added; the graph shows each as index + 1, so main1 (0) is
  // n1 and db (3) is n4.
  int main1, main2, util, db;
  TwoFiles() {
    const int s1 = b.source("src/one.pli");
    const int s2 = b.source("src/two.pli");
    main1 = b.procedure("MAIN1", s1, 1);
    main2 = b.procedure("MAIN2", s2, 1);
    util = b.procedure("Util", s2, 5);
    db = b.external("DBREAD");
    // The order matters: edges come out by first call site, and tests hide sites by their index
    // here, 0 to 5. Sites 0 and 2 merge into one edge labelled 2, ahead of the edge to DBREAD.
    b.call(main1, util, s1, 3);
    b.call(main1, db, s1, 4);
    b.call(main1, util, s1, 5);
    b.call(main2, util, s2, 2, CallKind::kFunction);
    // The reference comes before the CALL, so the merged edge starts without a CALL and must still
    // end up solid.
    b.call(util, db, s2, 7, CallKind::kFunction);
    b.call(util, db, s2, 8);
    b.model.roots = {main1, main2};
  }
};

TEST(DotViewTest, WholeProgram) {
  TwoFiles t;
  EXPECT_EQ(dot(t.b.model, t.b.whole()),
            "digraph program {\n"
            "  newrank=true;\n"
            "  node [shape=box];\n"
            "  subgraph cluster_0 {\n"
            "    label=\"src/one.pli\";\n"
            "    n1 [label=\"MAIN1\"];\n"
            "  }\n"
            "  subgraph cluster_1 {\n"
            "    label=\"src/two.pli\";\n"
            "    n2 [label=\"MAIN2\"];\n"
            "    n3 [label=\"Util\"];\n"
            "  }\n"
            "  n4 [label=\"DBREAD\", style=dashed];\n"
            "  n1 -> n3 [label=\"2\"];\n"
            "  n1 -> n4;\n"
            "  n2 -> n3 [style=dashed];\n"
            "  n3 -> n4 [label=\"2\"];\n"
            "}\n");
}

TEST(DotViewTest, PartKeepsIdsAndLeavesEmptySourcesOut) {
  TwoFiles t;
  Part p = t.b.whole();
  // MAIN1 is the only procedure of source 0, so cluster_0 goes; the other cluster and nodes keep
  // their numbers.
  p.node_shown[t.main1] = false;
  p.call_shown[0] = p.call_shown[1] = p.call_shown[2] = false;
  // Site 4 alone remains between Util and DBREAD: one site, so no count, and no CALL, so dashed.
  p.call_shown[5] = false;  // UTIL's CALL DBREAD: its function reference is left
  EXPECT_EQ(dot(t.b.model, p),
            "digraph program {\n"
            "  newrank=true;\n"
            "  node [shape=box];\n"
            "  subgraph cluster_1 {\n"
            "    label=\"src/two.pli\";\n"
            "    n2 [label=\"MAIN2\"];\n"
            "    n3 [label=\"Util\"];\n"
            "  }\n"
            "  n4 [label=\"DBREAD\", style=dashed];\n"
            "  n2 -> n3 [style=dashed];\n"
            "  n3 -> n4 [style=dashed];\n"
            "}\n");
}

TEST(DotViewTest, PathsAndNamesAreQuoted) {
  struct Case {
    std::string path;    // the source's path
    std::string quoted;  // its label
  };
  // Each byte that starts no valid UTF-8 sequence gives its own U+FFFD: the cut E2 94 gives two,
  // while 43 in the last case is plain ASCII and stays. An "&" is escaped even where it already
  // begins an entity. The "line" literal is split because the b of "break" would be read as
  // another hex digit.
  const Case cases[] = {
      {"plain/A.pli", "\"plain/A.pli\""},
      {"say \"hi\".pli", "\"say \\\"hi\\\".pli\""},
      {"C:\\src\\N.pli", "\"C:\\\\src\\\\N.pli\""},
      {"ends\\", "\"ends\\\\\""},
      {"a&amp;b.pli", "\"a&amp;amp;b.pli\""},
      {"tab\there", "\"tab\xEF\xBF\xBDhere\""},
      {"line\nbreak",
       "\"line\xEF\xBF\xBD"
       "break\""},
      {"latin1 \xE9t\xE9.pli", "\"latin1 \xEF\xBF\xBDt\xEF\xBF\xBD.pli\""},
      {"utf8 \xC3\xA9t\xC3\xA9 \xE2\x94\x82 \xF0\x9F\x98\x80.pli",
       "\"utf8 \xC3\xA9t\xC3\xA9 \xE2\x94\x82 \xF0\x9F\x98\x80.pli\""},
      {"overlong \xC0\xAF, surrogate \xED\xA0\x80, cut \xE2\x94",
       "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD, surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD, cut "
       "\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"sjis \x83\x81\x83\x43\x83\x93",
       "\"sjis \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\x43\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ModelBuilder b;
    const int s = b.source(c.path);
    const int a = b.procedure("A$#@_1", s, 1);
    b.model.roots = {a};
    const std::string out = dot(b.model, b.whole());
    // Searching with the indent and the closing semicolon pins the whole label, not just a part of
    // it.
    EXPECT_NE(out.find("    label=" + c.quoted + ";\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    n1 [label=\"A$#@_1\"];\n"), std::string::npos) << out;
  }
}

TEST(DotViewTest, WriteFailureIsReported) {
  TwoFiles t;
  // write_dot passes the graph on in a single write and returns the sink's result, so a refusal
  // there must come back as false.
  MemorySink sink(10);
  EXPECT_FALSE(write_dot(t.b.model, t.b.whole(), sink));
}

}  // namespace
}  // namespace zekra::program
