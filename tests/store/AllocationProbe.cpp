/*
 * Replaces the global new and delete so that, while an AllocationProbe is alive, every allocation
 * size is folded into a shared maximum. Tests read that maximum through Largest to show that a
 * code path never asked for a large block. All memory comes from malloc and free, and a zero-size
 * request takes one byte.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_probing{false};
std::atomic<size_t> g_largest{0};

void* Allocate(size_t n) {
  if (g_probing.load(std::memory_order_relaxed)) {
    size_t prev = g_largest.load(std::memory_order_relaxed);
    // On a failed exchange prev is reloaded with the current value. The loop therefore stops as
    // soon as another thread has stored something at least as large, and the maximum is kept.
    while (n > prev && !g_largest.compare_exchange_weak(prev, n)) {}
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace tx {
AllocationProbe::AllocationProbe() {
  // The maximum is reset before probing starts, so only allocations made while the probe lives are
  // counted.
  g_largest = 0;
  g_probing = true;
}
AllocationProbe::~AllocationProbe() { g_probing = false; }
size_t AllocationProbe::Largest() const { return g_largest; }
}  // namespace tx
