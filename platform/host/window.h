// The program's window, as the frame sees it: shown, closed, pumped for
// events, and presented into by the device (it is the device window).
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

// One user action, for programs that handle input themselves (NextEvent).
struct InputEvent {
  enum Kind { kQuit, kKey, kButtonDown, kButtonUp, kMotion, kWheel, kResized };
  enum Button { kLeft = 1, kMiddle = 2, kRight = 3 };
  static constexpr int kEscape = 27;
  Kind kind = kQuit;
  int key = 0;     // kKey: a lower-case letter, ' ', or kEscape
  int button = 0;  // kButtonDown / kButtonUp
  int x = 0, y = 0, dx = 0, dy = 0;  // pointer position and motion, in pixels
  int wheel = 0;                     // kWheel: steps away from the user (positive) or towards
};

class Window : public PresentTarget {
 public:
  virtual ~Window() = default;
  virtual void Show() = 0;
  virtual void Close() = 0;
  // Handles every pending event; true when one of them ends the program
  // (a click, the close button, Escape). Keys the programs react to are
  // queued for TakeKey.
  virtual bool PumpMessages() = 0;
  // Instead of PumpMessages: takes the next pending event, false when none
  // is left. The close button comes as kQuit; nothing is decided here.
  virtual bool NextEvent(InputEvent* /*event*/) { return false; }
  // The drawable area's size in pixels (the configured size without a display).
  virtual void ClientSize(int* width, int* height) const {
    *width = configWidth_;
    *height = configHeight_;
  }
  // The oldest key pressed and not yet taken; false when there is none.
  bool TakeKey(Key* key) {
    if (keyCount_ == 0) return false;
    *key = keys_[keyFirst_];
    keyFirst_ = (keyFirst_ + 1) % kKeyQueue;
    --keyCount_;
    return true;
  }
  // Also how a host without events of its own feeds keys in.
  void QueueKey(Key key) {
    if (keyCount_ == kKeyQueue) return;  // a flood of keys loses the newest
    keys_[(keyFirst_ + keyCount_) % kKeyQueue] = key;
    ++keyCount_;
  }

  // Frames in parts, from the device's threads: the surface is sized in
  // BeginFrame, each part widened into it, and EndFrame shows it.
  bool BeginFrame(int width, int height) override;
  void PresentRows(const uint16_t* rows, int width, int first, int count, int pitch) override;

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
  // False (and the surface left alone) for a size no frame can have.
  bool SizeSurface(int width, int height);
  std::vector<uint32_t> surface_;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  int configWidth_ = 640, configHeight_ = 480;

 private:
  static constexpr int kKeyQueue = 32;
  Key keys_[kKeyQueue]{};
  int keyFirst_ = 0, keyCount_ = 0;
};

// Headless when config.headless, otherwise an SDL2 window (in the browser
// the canvas), hidden until Show. Null with `error` set when no window can
// be made: "no display: ..." when SDL finds none. A headless window always succeeds and clears `error`.
std::unique_ptr<Window> CreateWindow(const WindowConfig& config, std::string* error);

}  // namespace host
