// Steady-state frames allocate nothing: every allocation in this binary is
// counted, and a run of frames after the first must add none.
#include <gtest/gtest.h>

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"
#include "keyframe_mesh/keyframe_mesh.h"
#include "tests/support/allocation_counter.h"

namespace {

template <class Program>
long AllocationsOverFrames(const char* dataDir = "", const RunOptions* given = nullptr, int warmUp = 3) {
  Program form(given ? *given : SteppedHeadless("test", 40, dataDir));
  EXPECT_TRUE(form.Start()) << form.FailureReason();
  for (int i = 0; i < warmUp; ++i) form.RunIteration();  // warm-up: scratch buffers reach their size
  const long before = AllocationCount();
  for (int i = 0; i < 100; ++i) form.RunIteration();
  const long during = AllocationCount() - before;
  form.Shutdown();
  return during;
}

TEST(NoAllocation, CubeTweenFrames) { EXPECT_EQ(AllocationsOverFrames<CubeTween>(), 0); }
TEST(NoAllocation, BlendTweenFrames) { EXPECT_EQ(AllocationsOverFrames<BlendTween>(), 0); }
TEST(NoAllocation, KeyframeMeshFrames) { EXPECT_EQ(AllocationsOverFrames<KeyframeMesh>(MC_MODEL_DIR), 0); }

// Every learning control in turn, with the frames going to a GIF file.
TEST(NoAllocation, ControlledFramesIntoAGif) {
  using K = host::Key;
  const K cycle[] = {K::Space, K::Right, K::Right, K::Left, K::W, K::H, K::Up, K::Space, K::Down, K::None};
  RunOptions o = SteppedHeadless("test", 40);
  for (int i = 0; i < 110; ++i) o.keys.push_back(cycle[i % 10]);
  o.outAnimation = testing::TempDir() + "no_alloc.gif";
  // Warmed up by one round of the keys: the wireframe and the help's glyphs are drawn once.
  EXPECT_EQ(AllocationsOverFrames<CubeTween>("", &o, 10), 0);
}

}  // namespace
