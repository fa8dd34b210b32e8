// The program's window, as the frame and meshview see it: shown, closed,
// read for input events, and presented into by the device (it is the device
// window).
//
// Three backends: an SDL2 window (full screen or a 640 x 480 window), the
// page's canvas in the browser build, and a headless one that needs no
// display. All keep the last presented frame as a 32-bit XRGB surface,
// which the PNG writer and the frame checksum read, whatever the back
// buffer's format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/d3d8types.h"
#include "platform/host/fixed_queue.h"
#include "platform/host/keys.h"

namespace host {

struct WindowConfig {
  std::string title;
  bool fullScreen = true;
  bool headless = false;
  int width = 640, height = 480;  // back-buffer size presented into it
  // A window the user may resize (not full screen); frames are shown at the
  // window's size, so a program that follows ClientSize() draws them 1:1.
  bool resizable = false;
};

// One user action, as every host reports it. What ends a program (the close
// button, a click, Escape) is the program's choice.
struct InputEvent {
  enum Kind { kQuit, kKey, kButtonDown, kButtonUp, kMotion, kWheel, kResized };
  enum Button { kLeft = 1, kMiddle = 2, kRight = 3 };
  Kind kind = kQuit;
  Key key = Key::None;               // kKey: a key pressed
  bool repeat = false;               // kKey: sent again because the key is held
  int button = 0;                    // kButtonDown / kButtonUp
  int x = 0, y = 0, dx = 0, dy = 0;  // pointer position and motion, in pixels
  int wheel = 0;                     // kWheel: steps away from the user (positive) or towards
};

class Window : public PresentTarget {
 public:
  virtual ~Window() = default;
  virtual void Show() = 0;
  virtual void Close() = 0;
  // Takes the next pending event, false when none is left: first those
  // posted, then the host's own. Without a display there are none of those.
  bool NextEvent(InputEvent* event) { return posted_.Pop(event) || PollEvent(event); }
  // Queues an event as if the user had made it (a host whose events arrive
  // in callbacks, a test). A flood of events loses the newest.
  void PostEvent(const InputEvent& event) { posted_.Push(event); }
  // The drawable area's size in pixels (the configured size without a display).
  virtual void ClientSize(int* width, int* height) const {
    *width = configWidth_;
    *height = configHeight_;
  }

  // Every frame lands in the surface, which the host then shows. Frames in
  // parts, from the device's threads: the surface is sized in BeginFrame,
  // each part widened into it, and EndFrame shows it.
  void PresentFrame(const uint16_t* pixels, int width, int height, int pitch) override {
    CopyToSurface(pixels, width, height, pitch);
    ShowSurface();
  }
  void PresentFrame32(const uint32_t* pixels, int width, int height, int pitch) override {
    CopyToSurface32(pixels, width, height, pitch);
    ShowSurface();
  }
  bool BeginFrame(int width, int height) override;
  void PresentRows(const uint16_t* rows, int width, int first, int count, int pitch) override;
  void EndFrame() override { ShowSurface(); }

  // Sizes the surface before the first frame (otherwise sized by it), so
  // that a frame too large for memory is found at start-up; false when
  // memory cannot hold it.
  bool PrepareSurface(int width, int height);

  HWND Handle() { return this; }
  // The last presented frame, 0x00RRGGBB per pixel, width * height.
  const uint32_t* Surface() const { return surface_.data(); }
  int SurfaceWidth() const { return surfaceWidth_; }
  int SurfaceHeight() const { return surfaceHeight_; }

 protected:
  // Widens R5G6B5 into the surface by bit replication; sizes the surface on
  // the first frame and whenever the size changes. An unreadable frame (no
  // pixels, no area, pitch below width) leaves the last one in place.
  void CopyToSurface(const uint16_t* pixels, int width, int height, int pitch);
  // The same for 32-bit frames: copied with the alpha byte cleared.
  void CopyToSurface32(const uint32_t* pixels, int width, int height, int pitch);
  // False for a size no frame can have (the surface left alone) or one
  // memory cannot hold (the surface emptied).
  bool SizeSurface(int width, int height);
  // Puts the surface on the display; nothing without one.
  virtual void ShowSurface() {}
  // The host's own next event, for NextEvent; false when none is pending.
  virtual bool PollEvent(InputEvent* /*event*/) { return false; }
  std::vector<uint32_t> surface_;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  int configWidth_ = 640, configHeight_ = 480;

 private:
  FixedQueue<InputEvent, 64> posted_;
};

// Headless when config.headless, otherwise an SDL2 window (in the browser
// the canvas), hidden until Show. Null with `error` set when no window can
// be made: "no display: ..." when SDL finds none, "out of memory ..." when
// memory runs out. A headless window otherwise always succeeds and clears
// `error`.
std::unique_ptr<Window> CreateWindow(const WindowConfig& config, std::string* error);

}  // namespace host
