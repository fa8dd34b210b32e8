// The frame loop driven in-process, headless, on a stepped clock.
#include <gtest/gtest.h>

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"

namespace {

RunOptions Headless(int32_t step, int32_t start = 0) {
  RunOptions o = SteppedHeadless("test", step);
  o.startTick = start;
  return o;
}

TEST(Loop, TweenValueClimbsByTheStepFromZero) {
  CubeTween form(Headless(40));
  ASSERT_TRUE(form.Start()) << form.FailureReason();
  for (int frame = 0; frame < 30; ++frame) {
    form.RunIteration();
    // Frame 0 shows 0; each later frame adds 0.04 until it reaches 1 at frame 25.
    const float expected = frame <= 25 ? 0.04f * frame : 1.0f - 0.04f * (frame - 25);
    EXPECT_NEAR(form.TweenValue, expected, 1e-5f) << "frame " << frame;
  }
  form.Shutdown();
}

TEST(Loop, RotationWrapsOnceAtThreeSixty) {
  struct Case {
    float angle;
    int32_t elapsed;
    float expected;
  } cases[] = {
      {270.0f, 1000, 0.0f},  // exactly 360 becomes 0 in the same iteration
      {10.0f, 4500, 55.0f},  // 415 loses 360 once
      {100.0f, 0, 100.0f},   // no time, no turn
      {700.0f, 0, 340.0f},   // one subtraction per iteration, no inner loop
  };
  for (const Case& c : cases) {
    CubeTween form(Headless(0, 5000));
    ASSERT_TRUE(form.Start()) << form.FailureReason();
    form.RotationAngle = c.angle;
    form.LastTick = 5000 - c.elapsed;
    form.RunIteration();
    EXPECT_FLOAT_EQ(form.RotationAngle, c.expected) << c.angle << " + " << c.elapsed << " ms";
    form.Shutdown();
  }
}

TEST(Loop, FramesPerSecondSamples) {
  CubeTween form(Headless(40));
  ASSERT_TRUE(form.Start()) << form.FailureReason();
  for (int i = 0; i < 25; ++i) form.RunIteration();
  EXPECT_EQ(form.FramesPerSecond, 0);  // no sample before a full second
  form.RunIteration();                 // at 1000 ms: the 25 frames drawn so far
  EXPECT_EQ(form.FramesPerSecond, 25);
  for (int i = 0; i < 25; ++i) form.RunIteration();
  EXPECT_EQ(form.FramesPerSecond, 25);
  form.FrameCount = 40000;  // more than 16 bits hold
  for (int i = 0; i < 25; ++i) form.RunIteration();
  EXPECT_EQ(form.FramesPerSecond, 32767);
  form.Shutdown();
}

TEST(Loop, TickCounterWrapKeepsTimeSmooth) {
  BlendTween form(Headless(40, INT32_MAX - 100));
  ASSERT_TRUE(form.Start()) << form.FailureReason();
  float lastAngle = 0;
  for (int frame = 0; frame < 10; ++frame) {
    form.RunIteration();
    if (frame > 0) {
      EXPECT_NEAR(form.RotationAngle - lastAngle, 3.6f, 1e-3f) << frame;
      EXPECT_NEAR(form.TweenValue, 0.04f * frame, 1e-5f) << frame;
    }
    lastAngle = form.RotationAngle;
  }
  form.Shutdown();
}

TEST(Loop, FramesOptionEndsTheLoop) {
  RunOptions o = Headless(40);
  o.frames = 3;
  CubeTween form(o);
  EXPECT_EQ(form.Load(), 0);
  EXPECT_EQ(form.FrameCount, 3);
}

}  // namespace
