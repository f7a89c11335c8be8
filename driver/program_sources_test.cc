// Tests of the workers that read and link the program form's sources: what work throws on any
// of them reaches the caller once all are done, and they serve the next phase as before.
#include "driver/program_sources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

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

TEST(JobsTest, TheProcessLimitsLeaveRoomForFewerWorkers) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  struct Case {
    std::uint64_t wanted;  // workers asked for
    ProcessLimits limits;  // address space, descriptors
    int jobs;              // workers run
  };
  const Case cases[] = {
      {15, {}, 15},  // no limits: as many as asked
      {0, {}, 1},    // processors unknown
      // Address space: half of it, 96 MiB a worker beside the first.
      {64, {1024 * kMiB, {}}, 6},
      {4, {1024 * kMiB, {}}, 4},  // fewer asked than there is room for
      {15, {4096 * kMiB, {}}, 15},
      {15, {300 * kMiB, {}}, 2},
      {15, {150 * kMiB, {}}, 1},  // the first worker alone
      {15, {0, {}}, 1},           // a limit of nothing still leaves the first
      // Descriptors: half of those the run does not hold itself (8).
      {64, {{}, 1024}, 64},
      {64, {{}, 64}, 28},
      {15, {{}, 24}, 8},
      {15, {{}, 10}, 1},
      {15, {{}, 3}, 1},
      {15, {1024 * kMiB, 24}, 6},  // the tighter limit counts
  };
  for (const Case& c : cases) {
    const auto shown = [](const std::optional<std::uint64_t>& v, std::uint64_t unit) {
      return v ? std::to_string(*v / unit) : std::string("none");
    };
    EXPECT_EQ(jobs_within(c.wanted, c.limits), c.jobs)
        << c.wanted << " wanted, address space " << shown(c.limits.address_space, kMiB)
        << " MiB, descriptors " << shown(c.limits.descriptors, 1);
  }
}

}  // namespace
}  // namespace zekra
