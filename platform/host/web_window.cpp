// The browser window: the page's canvas (Module.canvas), sized to the back
// buffer and scaled by the page's CSS. Presenting copies the 32-bit surface
// into the canvas. Keys, mouse buttons, motion and the wheel on the canvas
// come as the desktop window's events; keys held with Ctrl, Alt or Meta stay the page's.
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

 private:
  static EM_BOOL OnButton(int type, const EmscriptenMouseEvent* event, void* self);
  static EM_BOOL OnMotion(int, const EmscriptenMouseEvent* event, void* self);
  static EM_BOOL OnWheel(int, const EmscriptenWheelEvent* event, void* self);
  static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* event, void* self);
  void ShowSurface() override;

  bool listening_ = false;
  int pointerX_ = 0, pointerY_ = 0;  // the last position on the canvas, for motion's dx and dy
  std::vector<uint32_t> rgba_;       // the surface as the canvas takes it: R, G, B, A bytes
};

void CanvasWindow::Show() {
  EM_ASM(
      {
        const canvas = Module['canvas'];
        if (canvas) {
          canvas.width = $0;
          canvas.height = $1;
        }
      },
      configWidth_, configHeight_);
  if (listening_) return;
  emscripten_set_mousedown_callback(kCanvas, this, true, OnButton);
  emscripten_set_mouseup_callback(kCanvas, this, true, OnButton);
  emscripten_set_mousemove_callback(kCanvas, this, true, OnMotion);
  emscripten_set_wheel_callback(kCanvas, this, true, OnWheel);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, OnKey);
  listening_ = true;
}

void CanvasWindow::Close() {
  if (!listening_) return;
  emscripten_set_mousedown_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_mouseup_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_mousemove_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_wheel_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  listening_ = false;
}

// The page numbers its buttons 0 (main), 1 (middle), 2 (secondary).
EM_BOOL CanvasWindow::OnButton(int type, const EmscriptenMouseEvent* event, void* self) {
  InputEvent e;
  e.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? InputEvent::kButtonDown : InputEvent::kButtonUp;
  e.button = event->button == 0 ? InputEvent::kLeft : event->button == 2 ? InputEvent::kRight : InputEvent::kMiddle;
  e.x = static_cast<int>(event->targetX);
  e.y = static_cast<int>(event->targetY);
  auto* window = static_cast<CanvasWindow*>(self);
  window->pointerX_ = e.x;
  window->pointerY_ = e.y;
  window->PostEvent(e);
  return EM_TRUE;
}

EM_BOOL CanvasWindow::OnMotion(int, const EmscriptenMouseEvent* event, void* self) {
  InputEvent e;
  e.kind = InputEvent::kMotion;
  e.x = static_cast<int>(event->targetX);
  e.y = static_cast<int>(event->targetY);
  // From the last position rather than the page's movementX, which not
  // every source of events fills in.
  auto* window = static_cast<CanvasWindow*>(self);
  e.dx = e.x - window->pointerX_;
  e.dy = e.y - window->pointerY_;
  window->pointerX_ = e.x;
  window->pointerY_ = e.y;
  window->PostEvent(e);
  return EM_FALSE;
}

// One step a wheel event, away from the user (the page's negative deltaY) positive.
EM_BOOL CanvasWindow::OnWheel(int, const EmscriptenWheelEvent* event, void* self) {
  if (event->deltaY == 0) return EM_FALSE;
  InputEvent e;
  e.kind = InputEvent::kWheel;
  e.wheel = event->deltaY < 0 ? 1 : -1;
  static_cast<CanvasWindow*>(self)->PostEvent(e);
  return EM_TRUE;  // the page does not scroll
}

// The page's names for the keys (KeyboardEvent.key).
Key KeyFromPage(const char* name) {
  static constexpr struct {
    const char* name;
    Key key;
  } kKeys[] = {{" ", Key::Space},          {"Escape", Key::Escape}, {"ArrowLeft", Key::Left},
               {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},    {"ArrowDown", Key::Down}};
  for (const auto& k : kKeys)
    if (!std::strcmp(name, k.name)) return k.key;
  return name[0] && !name[1] ? LetterKey(name[0]) : Key::None;
}

EM_BOOL CanvasWindow::OnKey(int, const EmscriptenKeyboardEvent* event, void* self) {
  if (event->ctrlKey || event->altKey || event->metaKey) return EM_FALSE;
  InputEvent e;
  e.kind = InputEvent::kKey;
  e.key = KeyFromPage(event->key);
  e.repeat = event->repeat;
  if (e.key == Key::None) return EM_FALSE;  // the page keeps its other keys
  static_cast<CanvasWindow*>(self)->PostEvent(e);
  return EM_TRUE;  // and the page does not scroll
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
  EM_ASM(
      {
        const canvas = Module['canvas'];
        if (!canvas) return;
        if (canvas.width != $1 || canvas.height != $2) {
          canvas.width = $1;
          canvas.height = $2;
        }
        const context = Module['mcContext'] || (Module['mcContext'] = canvas.getContext('2d'));
        let image = Module['mcImage'];
        if (!image || image.width != $1 || image.height != $2)
          image = Module['mcImage'] = context.createImageData($1, $2);
        image.data.set(HEAPU8.subarray($0, $0 + $1 * $2 * 4));
        context.putImageData(image, 0, 0);
      },
      rgba_.data(), surfaceWidth_, surfaceHeight_);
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
