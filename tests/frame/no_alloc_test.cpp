// Steady-state frames allocate nothing: every allocation in this binary is
// counted, and a run of frames after the first must add none.
#include <gtest/gtest.h>

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"
#include "keyframe_mesh/keyframe_mesh.h"
#include "tests/support/allocation_counter.h"

namespace {

template <class Program>
long AllocationsOverFrames(const char* dataDir = "") {
  Program form(SteppedHeadless("test", 40, dataDir));
  EXPECT_TRUE(form.Start()) << form.FailureReason();
  for (int i = 0; i < 3; ++i) form.RunIteration();  // warm-up: scratch buffers reach their size
  const long before = AllocationCount();
  for (int i = 0; i < 100; ++i) form.RunIteration();
  const long during = AllocationCount() - before;
  form.Shutdown();
  return during;
}

TEST(NoAllocation, CubeTweenFrames) { EXPECT_EQ(AllocationsOverFrames<CubeTween>(), 0); }
TEST(NoAllocation, BlendTweenFrames) { EXPECT_EQ(AllocationsOverFrames<BlendTween>(), 0); }
TEST(NoAllocation, KeyframeMeshFrames) { EXPECT_EQ(AllocationsOverFrames<KeyframeMesh>(MC_MODEL_DIR), 0); }

}  // namespace
