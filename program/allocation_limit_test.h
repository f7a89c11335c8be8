// For tests of what happens when memory runs out part-way: while a limit lives, the test
// binary's allocations on its thread fail once a count of them runs out.
#pragma once

namespace zekra::program::testing {

// While it lives, every allocation on this thread after the first `allowed` throws
// std::bad_alloc.
class AllocationLimit {
 public:
  explicit AllocationLimit(long allowed);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace zekra::program::testing
