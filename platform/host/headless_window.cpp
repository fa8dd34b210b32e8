// The window without a display. Presenting still widens every frame into the
// surface, the same work a real window does before its upload, so headless
// frame rates stand for windowed ones and --out can write the frames.
#include "platform/host/backends.h"

namespace host {
namespace {

class HeadlessWindow final : public Window {
 public:
  void Show() override {}
  void Close() override {}
  bool PumpMessages() override { return false; }
  void PresentFrame(const uint16_t* pixels, int width, int height, int pitch) override {
    CopyToSurface(pixels, width, height, pitch);
  }
};

}  // namespace

std::unique_ptr<Window> MakeHeadlessWindow() { return std::make_unique<HeadlessWindow>(); }

}  // namespace host
