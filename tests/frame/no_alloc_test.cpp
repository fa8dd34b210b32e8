// Steady-state frames allocate nothing: every allocation in this binary is
// counted, and a run of frames after the first must add none.
#include <gtest/gtest.h>

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"
#include "keyframe_mesh/keyframe_mesh.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/scratch.h"

namespace {

// `drawn`, when given, is told what the last frame showed.
template <class Program>
long AllocationsOverFrames(const char* dataDir = "", const RunOptions* given = nullptr, int warmUp = 3,
                           void (*drawn)(const Program&) = nullptr) {
  Program form(given ? *given : SteppedHeadless("test", 40, dataDir));
  EXPECT_TRUE(form.Start()) << form.FailureReason();
  for (int i = 0; i < warmUp; ++i) form.RunIteration();  // warm-up: scratch buffers reach their size
  const long before = AllocationCount();
  for (int i = 0; i < 100; ++i) form.RunIteration();
  const long during = AllocationCount() - before;
  if (drawn) drawn(form);
  form.Shutdown();
  return during;
}

// Pixels of the last frame outside the overlay that are not the black of the clear.
size_t SceneDrawnPixels(const DemoFrame& form) {
  const host::Window& w = *form.Window();
  size_t lit = 0;
  for (int y = kOverlayArea.Bottom; y < w.SurfaceHeight(); ++y)
    for (int x = 0; x < w.SurfaceWidth(); ++x)
      lit += w.Surface()[size_t(y) * size_t(w.SurfaceWidth()) + size_t(x)] != 0;
  return lit;
}

TEST(NoAllocation, CubeTweenFrames) { EXPECT_EQ(AllocationsOverFrames<CubeTween>(), 0); }
TEST(NoAllocation, BlendTweenFrames) { EXPECT_EQ(AllocationsOverFrames<BlendTween>(), 0); }
// With the whole model loaded and on screen: frames without a model would
// allocate nothing either.
TEST(NoAllocation, KeyframeMeshFrames) {
  auto drawn = [](const KeyframeMesh& form) {
    EXPECT_EQ(form.UsableKeyFrames().size(), 4u) << "the model in " << MC_MODEL_DIR << " did not load";
    EXPECT_GT(SceneDrawnPixels(form), 20000u) << "the model is not on screen";
  };
  EXPECT_EQ(AllocationsOverFrames<KeyframeMesh>(MC_MODEL_DIR, nullptr, 3, +drawn), 0);
}

// Every learning control in turn, with the frames going to a GIF file.
TEST(NoAllocation, ControlledFramesIntoAGif) {
  using K = host::Key;
  const K cycle[] = {K::Space, K::Right, K::Right, K::Left, K::W, K::H, K::Up, K::Space, K::Down, K::None};
  RunOptions o = SteppedHeadless("test", 40);
  for (int i = 0; i < 110; ++i) o.keys.push_back(cycle[i % 10]);
  o.outAnimation = test_support::ScratchPath("no_alloc").string() + ".gif";
  // Warmed up by one round of the keys: the wireframe and the help's glyphs are drawn once.
  EXPECT_EQ(AllocationsOverFrames<CubeTween>("", &o, 10), 0);
}

}  // namespace
