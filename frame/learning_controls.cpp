// The learning controls: pause, step, speed, wireframe and the help
// overlay, the same for every program and every host.
#include <algorithm>

#include "frame/demo_frame.h"
#include "frame/overlay_text.h"

namespace {

constexpr int32_t kDefaultFrameStep = 40;
// Frames kept for stepping back: at one frame step apart, 40 s at 40 ms.
constexpr size_t kHistoryFrames = 1024;

constexpr const char* kHelpLines[] = {
    "Space: pause / resume", "Right / Left: step while paused", "Up / Down: speed x2 / x0.5", "W: wireframe",
    "H: hide this help",     "Escape or click: quit",
};

// Lines under the frame's two, as far apart as those.
constexpr int32_t kFirstControlLine = 42;
constexpr int32_t kLinePitch = 21;
constexpr int32_t kLineHeight = 20;
constexpr int32_t kLineRight = 320;

bool IsStep(host::Key key) { return key == host::Key::Left || key == host::Key::Right; }

int32_t TicksBetween(int32_t from, int32_t to) {
  return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

}  // namespace

void DemoFrame::StartControls() {
  if (options_.speed != 1.0) host::SetClockSpeed(options_.speed);
  history_.Reserve(kHistoryFrames);
  wireframe_ = help_ = false;
}

int32_t DemoFrame::FrameStep() const {
  return options_.stepped && options_.step > 0 ? options_.step : kDefaultFrameStep;
}

// The window's events in the frame's terms: the close button, a click or
// Escape ends the program; keys wait for TakeKeys. Held Right and Left
// repeat (stepping on through the frames); the toggles do not.
void DemoFrame::ReadInput() {
  host::InputEvent e;
  while (window_->NextEvent(&e)) {
    const bool key = e.kind == host::InputEvent::kKey;
    if (e.kind == host::InputEvent::kQuit || e.kind == host::InputEvent::kButtonDown ||
        (key && e.key == host::Key::Escape))
      Click();
    else if (key && (!e.repeat || IsStep(e.key)))
      pressed_.Push(e.key);  // a flood of keys loses the newest
  }
}

// One step per iteration: the programs advance once per frame, so a second
// step waits for the next frame and every frame stepped through is shown.
void DemoFrame::TakeKeys() {
  ReadInput();
  bool stepped = false;
  if (iterations_ >= 0 && static_cast<uint64_t>(iterations_) < options_.keys.size()) {
    const host::Key key = options_.keys[static_cast<size_t>(iterations_)];
    PressKey(key);
    stepped = IsStep(key);
  }
  host::Key key;
  while (!stepped && pressed_.Pop(&key)) {
    PressKey(key);
    stepped = IsStep(key);
  }
}

void DemoFrame::PressKey(host::Key key) {
  const bool paused = host::ClockPaused();
  switch (key) {
    case host::Key::Space: host::PauseClock(!paused); break;
    case host::Key::Right:
      if (paused) host::SetProgramTick(static_cast<int32_t>(static_cast<uint32_t>(GetTickCount()) + FrameStep()));
      break;
    case host::Key::Left:
      if (paused) StepBack();
      break;
    case host::Key::Up: host::SetClockSpeed(std::min(kFastestSpeed, host::ClockSpeed() * 2)); break;
    case host::Key::Down: host::SetClockSpeed(std::max(kSlowestSpeed, host::ClockSpeed() / 2)); break;
    case host::Key::W: wireframe_ = !wireframe_; break;
    case host::Key::H: help_ = !help_; break;
    default:  // not one of the controls
      break;
  }
}

// Back to the newest frame shown at least one frame step earlier, with its
// state as it was: the updates that follow find no time elapsed and draw it again.
void DemoFrame::StepBack() {
  int32_t tick = 0;
  AnimationRecord* record = history_.RewindTo(GetTickCount(), FrameStep(), &tick);
  if (!record) return;
  record->BeginRestore();
  KeepAnimation(*record);
  host::SetProgramTick(tick);
}

// While running, a frame every frame step; while paused, every frame the
// steps reach.
void DemoFrame::RecordPlayback() {
  const int32_t tick = GetTickCount();
  if (!history_.Empty()) {
    const int32_t since = TicksBetween(history_.NewestTick(), tick);
    if (host::ClockPaused() ? since == 0 : since < FrameStep()) return;
  }
  AnimationRecord& record = history_.Push(tick);
  record.BeginSave();
  KeepAnimation(record);
}

void DemoFrame::KeepAnimation(AnimationRecord& record) {
  record.Keep(RotationAngle);
  record.Keep(LastTick);
}

void DemoFrame::DrawControls() {
  char text[32];
  FormatPlayback(text, sizeof text, host::ClockPaused(), host::ClockSpeed());
  int32_t top = kFirstControlLine;
  if (text[0]) {
    DrawOverlayLine(text, top, top + kLineHeight, kLineRight);
    top += kLinePitch;
  }
  if (!help_) return;
  for (const char* line : kHelpLines) {
    DrawOverlayLine(line, top, top + kLineHeight, kLineRight);
    top += kLinePitch;
  }
}
