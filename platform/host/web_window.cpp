// The browser window: the page's canvas (Module.canvas), sized to the back
// buffer and scaled by the page's CSS. Presenting copies the 32-bit surface
// into the canvas; a click on the canvas ends the program, and the keys do
// what they do in the desktop window.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/host/backends.h"

namespace host {
namespace {

constexpr const char* kCanvas = "#canvas";

class CanvasWindow final : public Window {
 public:
  explicit CanvasWindow(const WindowConfig& config) {
    configWidth_ = config.width;
    configHeight_ = config.height;
  }
  ~CanvasWindow() override { Close(); }

  void Show() override;
  void Close() override;
  bool PumpMessages() override;
  void PresentFrame(const uint16_t* pixels, int width, int height, int pitch) override {
    CopyToSurface(pixels, width, height, pitch);
    ShowSurface();
  }
  void PresentFrame32(const uint32_t* pixels, int width, int height, int pitch) override {
    CopyToSurface32(pixels, width, height, pitch);
    ShowSurface();
  }
  void EndFrame() override { ShowSurface(); }

 private:
  static EM_BOOL OnClick(int, const EmscriptenMouseEvent*, void* self);
  static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* event, void* self);
  void ShowSurface();

  bool listening_ = false;
  bool endRequested_ = false;
  std::vector<uint32_t> rgba_;  // the surface as the canvas takes it: R, G, B, A bytes
};

void CanvasWindow::Show() {
  EM_ASM({
    const canvas = Module['canvas'];
    if (canvas) { canvas.width = $0; canvas.height = $1; }
  }, configWidth_, configHeight_);
  if (listening_) return;
  emscripten_set_click_callback(kCanvas, this, true, OnClick);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, OnKey);
  listening_ = true;
}

void CanvasWindow::Close() {
  if (!listening_) return;
  emscripten_set_click_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  listening_ = false;
}

EM_BOOL CanvasWindow::OnClick(int, const EmscriptenMouseEvent*, void* self) {
  static_cast<CanvasWindow*>(self)->endRequested_ = true;
  return EM_TRUE;
}

// The page's names for the keys the desktop window maps (KeyboardEvent.key).
Key KeyFromPage(const char* name) {
  static constexpr struct {
    const char* name;
    Key key;
  } kKeys[] = {{" ", Key::Space},  {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},
               {"ArrowDown", Key::Down}, {"w", Key::W}, {"W", Key::W}, {"h", Key::H}, {"H", Key::H}};
  for (const auto& k : kKeys)
    if (!std::strcmp(name, k.name)) return k.key;
  return Key::None;
}

// As the desktop window: Escape ends, the program's keys are queued (held
// arrows left and right repeat, the others do not).
EM_BOOL CanvasWindow::OnKey(int, const EmscriptenKeyboardEvent* event, void* self) {
  auto* window = static_cast<CanvasWindow*>(self);
  if (!std::strcmp(event->key, "Escape")) {
    window->endRequested_ = true;
    return EM_TRUE;
  }
  const Key key = KeyFromPage(event->key);
  if (key == Key::None) return EM_FALSE;  // the page keeps its other keys
  const bool repeats = key == Key::Left || key == Key::Right;
  if (!event->repeat || repeats) window->QueueKey(key);
  return EM_TRUE;  // and the page does not scroll
}

// Events arrive between animation frames; the loop reads them here.
bool CanvasWindow::PumpMessages() {
  const bool end = endRequested_;
  endRequested_ = false;
  return end;
}

void CanvasWindow::ShowSurface() {
  if (surfaceWidth_ == 0) return;
  const size_t count = surface_.size();
  if (rgba_.size() != count) rgba_.assign(count, 0u);
  // 0x00RRGGBB to the bytes R, G, B, 255 of a little-endian word.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = surface_[i];
    rgba_[i] = 0xFF000000u | (p & 0x00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
  }
  // One ImageData per size, kept by the page; the copy out of the module's
  // memory also works when that memory is shared between threads.
  EM_ASM({
    const canvas = Module['canvas'];
    if (!canvas) return;
    if (canvas.width != $1 || canvas.height != $2) { canvas.width = $1; canvas.height = $2; }
    const context = Module['mcContext'] || (Module['mcContext'] = canvas.getContext('2d'));
    let image = Module['mcImage'];
    if (!image || image.width != $1 || image.height != $2)
      image = Module['mcImage'] = context.createImageData($1, $2);
    image.data.set(HEAPU8.subarray($0, $0 + $1 * $2 * 4));
    context.putImageData(image, 0, 0);
  }, rgba_.data(), surfaceWidth_, surfaceHeight_);
}

}  // namespace

std::unique_ptr<Window> MakeCanvasWindow(const WindowConfig& config, std::string* error) {
  if (config.width <= 0 || config.height <= 0) {
    *error = "the back buffer has no area";
    return nullptr;
  }
  return std::make_unique<CanvasWindow>(config);
}

}  // namespace host
