// Tests of the workers that read and link the program form's sources: what work throws on any
// of them reaches the caller once all are done, and they serve the next phase as before.
#include "driver/program_sources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>

namespace zekra {
namespace {

TEST(WorkersTest, WhatWorkThrowsOnAnyWorkerReachesTheCaller) {
  Workers workers;
  workers.start(4);
  ASSERT_GT(workers.count(), 1u) << "the system gave no threads";
  const std::size_t last = workers.count() - 1;
  for (const std::size_t thrower : {std::size_t{0}, last}) {
    std::atomic<std::size_t> finished{0};
    EXPECT_THROW(workers.each([&](std::size_t worker) {
      if (worker == thrower) throw std::runtime_error("out of room");
      ++finished;
    }),
                 std::runtime_error)
        << "worker " << thrower;
    EXPECT_EQ(finished, workers.count() - 1) << "worker " << thrower;
  }
  // A task that fails leaves the others to the workers still taking them.
  std::atomic<std::size_t> done{0};
  EXPECT_THROW(workers.share(200,
                             [&](std::size_t i, std::size_t) {
                               if (i == 57) throw std::bad_alloc();
                               ++done;
                             }),
               std::bad_alloc);
  EXPECT_EQ(done, 199u);
  // The next phase runs on every worker, with nothing left over from the failures.
  std::atomic<std::size_t> served{0};
  workers.each([&](std::size_t) { ++served; });
  EXPECT_EQ(served, workers.count());
}

}  // namespace
}  // namespace zekra
