// For tests of what happens when memory runs out part-way: while a FailingAllocation lives,
// one chosen allocation of the test binary on its thread fails.
#pragma once

namespace zekra::program::testing {

// While it lives, the n-th allocation from now on (n >= 1) throws std::bad_alloc, counted on
// this thread or on all threads together; the others are made as usual.
class FailingAllocation {
 public:
  enum class Threads { kThis, kAll };
  explicit FailingAllocation(long n, Threads counted = Threads::kThis);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // Whether the chosen allocation has come (and failed).
  bool came() const;

 private:
  Threads counted_;  // where the allocations are counted
};

}  // namespace zekra::program::testing
