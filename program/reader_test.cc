// Tests of reading a source: statements and their units, blocks and groups, entry names and
// the implicit MAIN, through read_source and link_program.
#include "program/reader.h"

#include <gtest/gtest.h>

#include "program/program_test_util.h"

namespace zekra::program {
namespace {

using testing::calls_of;
using testing::diags_of;
using testing::link_one;
using testing::nodes_of;

struct Case {
  const char* source;  // one source
  const char* nodes;   // nodes_of the model
  const char* calls;   // calls_of the model
};

void check(const Case& c) {
  const Model m = link_one(c.source);
  EXPECT_EQ(nodes_of(m), c.nodes) << c.source;
  EXPECT_EQ(calls_of(m), c.calls) << c.source;
}

TEST(ReadSource, Smoke) {
  check({"A: PROC; CALL B; END;", "A@1 B?", "A>B@1"});
}

}  // namespace
}  // namespace zekra::program
