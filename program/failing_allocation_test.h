// For tests of what happens when memory runs out part-way: while a FailingAllocation lives,
// one chosen allocation of the test binary on its thread fails.
#pragma once

namespace zekra::program::testing {

// While it lives, the n-th allocation on this thread from now on (n >= 1) throws
// std::bad_alloc; the others are made as usual.
class FailingAllocation {
 public:
  explicit FailingAllocation(long n);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
  // Whether the chosen allocation has come (and failed).
  bool came() const;
};

}  // namespace zekra::program::testing
