// Steady-state frames allocate nothing: every allocation in this binary is
// counted, and a run of frames after the first must add none.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

template <class Program>
long AllocationsOverFrames() {
  RunOptions o;
  o.program = "test";
  o.headless = true;
  o.stepped = true;
  o.step = 40;
  Program form(o);
  EXPECT_TRUE(form.Start()) << form.FailureReason();
  for (int i = 0; i < 3; ++i) form.RunIteration();  // warm-up: scratch buffers reach their size
  const long before = allocations;
  for (int i = 0; i < 100; ++i) form.RunIteration();
  const long during = allocations - before;
  form.Shutdown();
  return during;
}

TEST(NoAllocation, CubeTweenFrames) { EXPECT_EQ(AllocationsOverFrames<CubeTween>(), 0); }
TEST(NoAllocation, BlendTweenFrames) { EXPECT_EQ(AllocationsOverFrames<BlendTween>(), 0); }

}  // namespace
