#include "tests/support/allocation_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
std::atomic<long long> live{0}, peak{0};

void Held(long long delta) {
  const long long now = live.fetch_add(delta, std::memory_order_relaxed) + delta;
  long long top = peak.load(std::memory_order_relaxed);
  while (now > top && !peak.compare_exchange_weak(top, now, std::memory_order_relaxed)) {
  }
}
}  // namespace

long AllocationCount() { return allocations.load(); }
long long LiveBytes() { return live.load(); }
long long PeakBytes() { return peak.load(); }
void ResetPeakBytes() { peak.store(live.load()); }

// Every plain form is replaced, so that whatever form allocated a block, the
// matching delete frees it (the sanitizers check the pairing). Sizes are the
// allocator's own (malloc_usable_size), the same at both ends.
// GCC takes malloc/free inside replaced new/delete for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
void* Allocate(std::size_t size) noexcept {
  ++allocations;
  void* p = std::malloc(size ? size : 1);
  if (p) Held((long long)malloc_usable_size(p));
  return p;
}
void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void Free(void* p) noexcept {
  if (p) Held(-(long long)malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
