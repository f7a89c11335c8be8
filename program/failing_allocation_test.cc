// The test binary's operators new and delete: malloc and free, with the one allocation that
// a FailingAllocation makes fail on its thread.
#include "program/failing_allocation_test.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace zekra::program::testing {
namespace {

// Allocations on this thread before the one that fails; -1: none is to fail (any more).
thread_local long t_before_failure = -1;
thread_local bool t_came = false;  // the chosen allocation has come
// The same for the allocations of all threads together.
std::atomic<long> g_before_failure{-1};
std::atomic<bool> g_came{false};

}  // namespace

FailingAllocation::FailingAllocation(long n, Threads counted) : counted_(counted) {
  if (counted_ == Threads::kThis) {
    t_before_failure = n - 1;
    t_came = false;
  } else {
    g_came = false;
    g_before_failure = n - 1;
  }
}

FailingAllocation::~FailingAllocation() {
  if (counted_ == Threads::kThis)
    t_before_failure = -1;
  else
    g_before_failure = -1;
}

bool FailingAllocation::came() const {
  return counted_ == Threads::kThis ? t_came : g_came.load();
}

// Whether this allocation is made; counts it.
bool allocation_allowed() {
  if (t_before_failure >= 0 && t_before_failure-- == 0) {
    t_came = true;
    return false;
  }
  if (g_before_failure.load(std::memory_order_relaxed) >= 0 && g_before_failure.fetch_sub(1) == 0) {
    g_came = true;
    return false;
  }
  return true;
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
