// The test binary's operators new and delete: malloc and free, with the one allocation that
// a FailingAllocation makes fail on its thread.
#include "program/failing_allocation_test.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace zekra::program::testing {
namespace {

// Allocations on this thread before the one that fails; -1: none is to fail (any more).
thread_local long t_before_failure = -1;
thread_local bool t_came = false;  // the chosen allocation has come

}  // namespace

FailingAllocation::FailingAllocation(long n) {
  t_before_failure = n - 1;
  t_came = false;
}

FailingAllocation::~FailingAllocation() {
  t_before_failure = -1;
}

bool FailingAllocation::came() const {
  return t_came;
}

// Whether this allocation on this thread is made; counts it.
bool allocation_allowed() {
  if (t_before_failure < 0) return true;
  if (t_before_failure-- > 0) return true;
  t_came = true;
  return false;
}

}  // namespace zekra::program::testing

// Every form of the plain operators is given, so that none of them comes from elsewhere (a
// sanitizer's run-time library has its own) and each allocation meets its own release.
void* operator new(std::size_t n) {
  if (!zekra::program::testing::allocation_allowed()) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t n) {
  return ::operator new(n);
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (!zekra::program::testing::allocation_allowed()) return nullptr;
  return std::malloc(n == 0 ? 1 : n);
}

void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept {
  return ::operator new(n, tag);
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete[](void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
