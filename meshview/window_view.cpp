/*
 * Shows one model in a window until the user quits, a frame limit is reached or the device cannot
 * be remade. RunWindow loads the model, opens the window, starts the viewer and hands them to
 * WindowLoop, which the host calls once a frame. Input events go through Controls, which changes
 * the shared camera and view state directly and only raises flags for quitting and resizing. The
 * loop acts on those flags, advances the time and draws from the same camera and state.
 */
#include "meshview/window_view.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "meshview/report.h"
#include "meshview/viewer.h"
#include "platform/host/clock.h"
#include "platform/host/loop.h"
#include "platform/host/window.h"
#include "platform/util/printable.h"

namespace {

// What the keys and the mouse change; the loop owns the window and viewer.
struct Controls {
  ViewCamera& camera;
  ViewState& state;
  const ViewModel& model;
  // orbiting and panning last while their button is held; quit and resized are requests that
  // WindowLoop::Iterate reads after the events.
  bool orbiting = false, panning = false, quit = false, resized = false;

  void Key(host::Key key) {
    using K = host::Key;
    const int sets = int(model.scene.sets.size());
    switch (key) {
      case K::Escape: quit = true; break;
      case K::F: camera.Frame(model.box); break;
      case K::Space: state.paused = !state.paused; break;
      case K::W: state.wireframe = !state.wireframe; break;
      case K::L: state.lighting = !state.lighting; break;
      case K::B: state.bindPose = !state.bindPose; break;
      case K::H: state.help = !state.help; break;
      case K::N:
      case K::P:
        // Without sets the remainder below would divide by zero.
        if (sets == 0) break;
        // Wraps both ways. With 3 sets, P on set 0 gives (0 + 2) % 3 = 2, and N on set 2 gives 3 %
        // 3 = 0. Adding sets - 1 instead of subtracting 1 keeps the left side from going negative,
        // where % would give a negative index.
        state.set = ((state.set < 0 ? 0 : state.set) + (key == K::N ? 1 : sets - 1)) % sets;
        state.timeMs = 0;
        break;
      default: break;
    }
  }

  void Handle(const host::InputEvent& e, int height) {
    switch (e.kind) {
      case host::InputEvent::kQuit: quit = true; break;
      case host::InputEvent::kKey: Key(e.key); break;
      case host::InputEvent::kButtonDown:
      case host::InputEvent::kButtonUp: {
        const bool down = e.kind == host::InputEvent::kButtonDown;
        if (e.button == host::InputEvent::kLeft) orbiting = down;
        if (e.button == host::InputEvent::kRight) panning = down;
        break;
      }
      case host::InputEvent::kMotion:
        if (orbiting) camera.Orbit(e.dx, e.dy);
        if (panning) camera.Pan(e.dx, e.dy, height);
        break;
      case host::InputEvent::kWheel: camera.Zoom(e.wheel); break;
      // Only noted here, so a burst of resize events costs at most one new device in a frame.
      case host::InputEvent::kResized: resized = true; break;
    }
  }
};

// The time played; the viewer wraps it at the set's length (TimeIntoSet).
void Advance(ViewState* state, double elapsedMs) {
  // The bind pose holds the time as pausing does, so the animation goes on from the same moment
  // when it is switched off.
  if (state->paused || state->bindPose || state->set < 0) return;
  state->timeMs += elapsedMs;
}

std::unique_ptr<host::Window> OpenWindow(const ViewOptions& o, const ViewModel& model, std::string* reason) {
  host::WindowConfig config;
  config.title = "Meshcraft meshview: " + model.fileName;
  config.fullScreen = false;
  config.resizable = true;
  config.width = o.width;
  config.height = o.height;
  return host::CreateWindow(config, reason);
}

// One frame an iteration: events, a new device when the window's size
// changed, the clock (or --step), a frame. On the desktop frames are paced at
// about 60 a second when no display retrace holds them; in the browser the
// page's animation frames pace them.
class WindowLoop : public host::LoopBody {
 public:
  WindowLoop(const ViewOptions& o, host::Window& window, Viewer& viewer, Controls& controls)
      : o_(o), window_(window), viewer_(viewer), controls_(controls) {}

  // Returns false to end the loop. A quit request still gets its frame drawn, because it is looked
  // at last.
  bool Iterate() override {
    host::InputEvent event;
    while (window_.NextEvent(&event)) controls_.Handle(event, viewer_.Height());
    int width = 0, height = 0;
    window_.ClientSize(&width, &height);
    // The tests run left to right, so Start is called only for a real change to a size above zero.
    // A window shrunk to nothing keeps its old device, which also keeps a zero height out of the
    // aspect ratio.
    if (controls_.resized && width > 0 && height > 0 && (width != viewer_.Width() || height != viewer_.Height()) &&
        !viewer_.Start(window_.Handle(), width, height, true, &reason_)) {
      failed_ = true;
      return false;
    }
    controls_.resized = false;
    const int32_t now = GetTickCount();
    // Subtracting as unsigned keeps the difference right when the tick count wraps: from
    // 0x7FFFFFF0 to 0x80000010 is 32 ms. The first frame has no earlier tick and counts as 0.
    const double clockMs = drawn_ == 0 ? 0.0 : double(int32_t(uint32_t(now) - uint32_t(last_)));
    // With a step of 40 the frames show 0, 40, 80 ms and so on, whatever the clock says.
    Advance(&controls_.state, o_.stepGiven ? (drawn_ == 0 ? 0.0 : o_.stepMs) : clockMs);
    // Updated while paused too, so resuming does not jump over the time spent paused.
    last_ = now;
    viewer_.Draw(controls_.camera, controls_.state);
    ++drawn_;
    if (o_.frames >= 0 && drawn_ >= o_.frames) return false;
    Pace();
    return !controls_.quit;
  }

  void Finish() override {
    // Comes before Close because it takes the window, and is skipped after a failed restart.
    if (!failed_ && o_.crc) PrintCrc(drawn_, window_);
    window_.Close();
    if (failed_) std::fprintf(stderr, "meshview: %s\n", Printable(reason_).c_str());
    status = failed_ ? 1 : 0;
  }

  int status = 0;

 private:
  void Pace() {
#ifndef __EMSCRIPTEN__
    // Each frame has a deadline about 16.7 ms after the last: one that took 10 ms sleeps for the
    // rest. A late frame moves the deadline to now, so lost time is not made up with a burst of
    // unpaced frames.
    next_ += std::chrono::microseconds(16667);
    const auto after = std::chrono::steady_clock::now();
    if (next_ > after)
      std::this_thread::sleep_until(next_);
    else
      next_ = after;
#endif
  }

  const ViewOptions& o_;
  host::Window& window_;
  Viewer& viewer_;
  Controls& controls_;
  int32_t last_ = 0;
  int64_t drawn_ = 0;
  bool failed_ = false;
  std::string reason_;
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

}  // namespace

int RunWindow(const ViewOptions& o) {
  const std::string& file = o.files[0];
  // Declared before the viewer, controls and loop, which keep references to it or to each other,
  // so it is destroyed after them.
  ViewModel model;
  std::string reason;
  if (!LoadViewModel(file, &model, &reason)) {
    return ReportFailure(file, reason);
  }
  ReportWarnings(file, model.warnings);
  std::unique_ptr<host::Window> window = OpenWindow(o, model, &reason);
  if (!window) {
    std::fprintf(stderr, "meshview: cannot open a window: %s\n", reason.c_str());
    return 1;
  }
  window->Show();
  Viewer viewer(model);
  if (!viewer.Start(window->Handle(), o.width, o.height, true, &reason)) {
    return ReportFailure(file, reason);
  }
  ReportWarnings(file, viewer.Warnings());
  ViewCamera camera;
  camera.Frame(model.box);
  ViewState state;
  state.set = model.scene.sets.empty() ? -1 : 0;
  Controls controls{camera, state, model};
  host::UseRealClock();
  // In the browser RunLoop does not return: this stack, and so the loop and
  // what it refers to, stays alive while the page runs it.
  WindowLoop loop(o, *window, viewer, controls);
  host::RunLoop(&loop);
  return loop.status;
}
