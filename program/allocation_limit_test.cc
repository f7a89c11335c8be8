// The test binary's operator new and delete: malloc and free, with the count of allocations
// an AllocationLimit allows on a thread.
#include "program/allocation_limit_test.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace zekra::program::testing {
namespace {

thread_local long t_left = -1;  // allocations this thread may still make; -1: no limit

}  // namespace

AllocationLimit::AllocationLimit(long allowed) {
  t_left = allowed;
}

AllocationLimit::~AllocationLimit() {
  t_left = -1;
}

// Whether this thread may make one more allocation, which is then counted.
bool take_allocation() {
  if (t_left < 0) return true;
  if (t_left == 0) return false;
  --t_left;
  return true;
}

}  // namespace zekra::program::testing

// The array and nothrow forms call these.
void* operator new(std::size_t n) {
  if (!zekra::program::testing::take_allocation()) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
