// The learning controls driven in-process, headless, on a stepped clock:
// speeds, exact steps back, and keys fed in through the window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"
#include "keyframe_mesh/keyframe_mesh.h"

namespace {

using host::Key;

// The presented picture without the overlay's corner, where the frames per
// second (of the wall clock) go on changing and "Paused" comes and goes.
std::vector<uint32_t> Picture(const DemoFrame& form) {
  const host::Window& w = *form.Window();
  std::vector<uint32_t> p(w.Surface(), w.Surface() + size_t(w.SurfaceWidth()) * w.SurfaceHeight());
  for (int y = 0; y < 63; ++y)
    for (int x = 0; x < 320; ++x) p[size_t(y) * w.SurfaceWidth() + x] = 0;
  return p;
}

host::InputEvent Press(Key key, bool repeat = false) {
  host::InputEvent e;
  e.kind = host::InputEvent::kKey;
  e.key = key;
  e.repeat = repeat;
  return e;
}

host::InputEvent Event(host::InputEvent::Kind kind, int button = 0) {
  host::InputEvent e;
  e.kind = kind;
  e.button = button;
  return e;
}

TEST(Controls, SpeedScalesTheTweenStepWithoutAJump) {
  struct Case {
    double speed;
    std::vector<Key> keys;  // pressed before the first frame
    int step;
    float perFrame;  // tween value added per frame
  } cases[] = {
      {0.5, {}, 40, 0.02f},
      {1.0, {Key::Up}, 40, 0.08f},
      {1.0, {Key::Up, Key::Up, Key::Up}, 40, 0.16f},                               // 4 at most
      {1.0, {Key::Down, Key::Down, Key::Down, Key::Down, Key::Down}, 48, 0.003f},  // 1/16 at least
      {0.25, {Key::Up}, 40, 0.02f},
  };
  for (const Case& c : cases) {
    RunOptions o = SteppedHeadless("test", c.step);
    o.speed = c.speed;
    CubeTween form(o);
    ASSERT_TRUE(form.Start()) << form.FailureReason();
    for (Key k : c.keys) form.PressKey(k);
    for (int frame = 0; frame < 6; ++frame) {
      form.RunIteration();
      EXPECT_NEAR(form.TweenValue, c.perFrame * frame, 1e-5f) << "speed " << c.speed << ", frame " << frame;
    }
    form.Shutdown();
  }
}

struct StepCase {
  const char* name;
  std::function<std::unique_ptr<DemoFrame>(const RunOptions&)> make;
  int step;
  int pauseAt;  // frames run before Space
  int steps;    // Right presses, then as many Left presses
};

// Stepping forward and back through a turn of the ping-pong (cube_tween at
// 1.0 after 25 frames) and through the restart of the keyframe loop (after
// 2.5 s) must show the very frames shown on the way there.
TEST(Controls, StepsBackToExactlyTheFramesShown) {
  const StepCase cases[] = {
      {"cube_tween", [](const RunOptions& o) { return std::make_unique<CubeTween>(o); }, 40, 23, 4},
      {"blend_tween", [](const RunOptions& o) { return std::make_unique<BlendTween>(o); }, 40, 47, 5},
      {"keyframe_mesh", [](const RunOptions& o) { return std::make_unique<KeyframeMesh>(o); }, 50, 48, 5},
  };
  for (const StepCase& c : cases) {
    std::unique_ptr<DemoFrame> form = c.make(SteppedHeadless("test", c.step, MC_MODEL_DIR));
    ASSERT_TRUE(form->Start()) << form->FailureReason();
    std::vector<std::vector<uint32_t>> shown;
    for (int frame = 0; frame < c.pauseAt; ++frame) {
      form->RunIteration();
      shown.push_back(Picture(*form));
    }
    form->PressKey(Key::Space);  // the next frame is drawn at its time, and then again
    form->RunIteration();
    shown.push_back(Picture(*form));
    form->RunIteration();
    EXPECT_TRUE(Picture(*form) == shown.back()) << c.name << ": paused frame";
    std::vector<std::vector<uint32_t>> forward = {shown.back()};
    for (int i = 0; i < c.steps; ++i) {
      const int32_t before = GetTickCount();
      form->PressKey(Key::Right);
      form->RunIteration();
      EXPECT_EQ(GetTickCount() - before, c.step) << c.name << ": step " << i + 1;
      forward.push_back(Picture(*form));
    }
    // Back through the steps, then on past the pause into frames shown while running.
    for (int i = 1; i <= c.steps + 3; ++i) {
      form->PressKey(Key::Left);
      form->RunIteration();
      const std::vector<uint32_t>& expected =
          i <= c.steps ? forward[size_t(c.steps - i)] : shown[shown.size() - 1 - size_t(i - c.steps)];
      EXPECT_TRUE(Picture(*form) == expected) << c.name << ": back " << i;
    }
    form->Shutdown();
  }
}

TEST(Controls, StepKeysWorkOnlyWhilePausedAndNotBeforeTheFirstFrame) {
  CubeTween form(SteppedHeadless("test", 40));
  ASSERT_TRUE(form.Start()) << form.FailureReason();
  form.PressKey(Key::Right);  // running: no step
  form.PressKey(Key::Left);
  form.RunIteration();
  EXPECT_EQ(GetTickCount(), 40);  // after the frame at 0, the clock moved on by itself
  EXPECT_FLOAT_EQ(form.TweenValue, 0.0f);
  form.PressKey(Key::Space);
  form.PressKey(Key::Left);  // paused at 40 with nothing a step older than the frame at 0
  form.RunIteration();
  form.PressKey(Key::Left);
  form.RunIteration();
  EXPECT_EQ(GetTickCount(), 0);
  form.PressKey(Key::Left);  // nothing before the first frame
  form.RunIteration();
  EXPECT_EQ(GetTickCount(), 0);
  EXPECT_FLOAT_EQ(form.TweenValue, 0.0f);
  form.Shutdown();
}

// Keys from the window: every toggle at once, but one step per frame so
// that each frame stepped through is drawn.
TEST(Controls, WindowKeysTakeOneStepPerFrame) {
  CubeTween form(SteppedHeadless("test", 40));
  ASSERT_TRUE(form.Start()) << form.FailureReason();
  form.RunIteration();
  for (Key k : {Key::Space, Key::W, Key::H, Key::Up, Key::Right, Key::Right}) {
    form.Window()->PostEvent(Press(k));
  }
  form.RunIteration();
  EXPECT_TRUE(host::ClockPaused());
  EXPECT_TRUE(form.Wireframe());
  EXPECT_TRUE(form.HelpShown());
  EXPECT_EQ(GetTickCount(), 80);
  EXPECT_NEAR(form.TweenValue, 0.08f, 1e-6f);
  EXPECT_EQ(host::ClockSpeed(), 2.0);
  form.RunIteration();
  EXPECT_EQ(GetTickCount(), 120);
  form.Shutdown();
}

// The window's events as the frame reads them between two iterations: what
// ends the run, what a held key repeats, and what the controls ignore.
TEST(Controls, WindowEventsInTheFramesTerms) {
  using E = host::InputEvent;
  struct Case {
    const char* name;
    std::vector<E> events;
    bool running, paused, wireframe;
    int32_t tick;  // after the iteration that takes them
  };
  const Case cases[] = {
      {"close button", {Event(E::kQuit)}, false, false, false, 80},
      {"click", {Event(E::kButtonDown, E::kLeft)}, false, false, false, 80},
      {"right click", {Event(E::kButtonDown, E::kRight)}, false, false, false, 80},
      {"escape", {Press(Key::Escape)}, false, false, false, 80},
      {"held toggles do not repeat",
       {Press(Key::Space), Press(Key::Space, true), Press(Key::W), Press(Key::W, true)},
       true,
       true,
       true,
       40},
      {"held steps do", {Press(Key::Space), Press(Key::Right, true)}, true, true, false, 80},
      {"not controls",
       {Press(Key::F), Press(Key::Z), Event(E::kButtonUp, E::kLeft), Event(E::kMotion), Event(E::kWheel),
        Event(E::kResized)},
       true,
       false,
       false,
       80},
  };
  for (const Case& c : cases) {
    CubeTween form(SteppedHeadless("test", 40));
    ASSERT_TRUE(form.Start()) << form.FailureReason();
    form.RunIteration();
    for (const E& e : c.events) form.Window()->PostEvent(e);
    form.RunIteration();
    EXPECT_EQ(form.Running != False, c.running) << c.name;
    EXPECT_EQ(host::ClockPaused(), c.paused) << c.name;
    EXPECT_EQ(form.Wireframe(), c.wireframe) << c.name;
    EXPECT_EQ(GetTickCount(), c.tick) << c.name;
    form.Shutdown();
  }
}

}  // namespace
