// The window without a display. Presenting still widens every frame into the
// surface, the same work a real window does before its upload, so headless
// frame rates stand for windowed ones and --out can write the frames. Its
// only events are those posted to it.
#include "platform/host/backends.h"

namespace host {
namespace {

class HeadlessWindow final : public Window {
 public:
  explicit HeadlessWindow(const WindowConfig& config) {
    configWidth_ = config.width;
    configHeight_ = config.height;
  }
  void Show() override {}
  void Close() override {}
};

}  // namespace

std::unique_ptr<Window> MakeHeadlessWindow(const WindowConfig& config) {
  return std::make_unique<HeadlessWindow>(config);
}

}  // namespace host
