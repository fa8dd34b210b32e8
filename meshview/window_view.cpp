#include "meshview/window_view.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "meshview/report.h"
#include "meshview/viewer.h"
#include "platform/host/clock.h"
#include "platform/host/window.h"
#include "platform/util/printable.h"

namespace {

// What the keys and the mouse change; the loop owns the window and viewer.
struct Controls {
  ViewCamera& camera;
  ViewState& state;
  const ViewModel& model;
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
      case K::N:
      case K::P:
        if (sets == 0) break;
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
      case host::InputEvent::kResized: resized = true; break;
    }
  }
};

// Playing sets loop in the window: the time wraps at the set's length.
void Advance(ViewState* state, const ViewModel& model, double elapsedMs) {
  if (state->paused || state->bindPose || state->set < 0) return;
  const double length = model.pose->DurationMs(state->set);
  state->timeMs += elapsedMs;
  if (length > 0) state->timeMs = std::fmod(state->timeMs, length);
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

// Events, a new device when the window's size changed, the clock, a frame;
// frames are paced at about 60 a second when no display retrace holds them.
bool Loop(host::Window& window, Viewer& viewer, ViewModel& model, Controls& controls, std::string* reason) {
  int32_t last = GetTickCount();
  auto next = std::chrono::steady_clock::now();
  while (!controls.quit) {
    host::InputEvent event;
    while (window.NextEvent(&event)) controls.Handle(event, viewer.Height());
    int width = 0, height = 0;
    window.ClientSize(&width, &height);
    if (controls.resized && width > 0 && height > 0 && (width != viewer.Width() || height != viewer.Height()) &&
        !viewer.Start(window.Handle(), width, height, true, reason))
      return false;
    controls.resized = false;
    const int32_t now = GetTickCount();
    Advance(&controls.state, model, double(int32_t(uint32_t(now) - uint32_t(last))));
    last = now;
    viewer.Draw(controls.camera, controls.state);
    next += std::chrono::microseconds(16667);
    const auto after = std::chrono::steady_clock::now();
    if (next > after)
      std::this_thread::sleep_until(next);
    else
      next = after;
  }
  return true;
}

}  // namespace

int RunWindow(const ViewOptions& o) {
  const std::string& file = o.files[0];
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
  const bool ok = Loop(*window, viewer, model, controls, &reason);
  window->Close();
  if (!ok) std::fprintf(stderr, "meshview: %s\n", Printable(reason).c_str());
  return ok ? 0 : 1;
}
