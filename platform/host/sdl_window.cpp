// The SDL2 window: full screen on the desktop's own mode (the back buffer
// scaled up and letterboxed) or a plain window of the back buffer's size.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/backends.h"

namespace host {
namespace {

class SdlWindow final : public Window {
 public:
  ~SdlWindow() override { Close(); }

  bool Open(const WindowConfig& config, std::string* error);
  void Show() override;
  void Close() override;
  void ClientSize(int* width, int* height) const override;

 private:
  bool PollEvent(InputEvent* event) override;
  bool MakeRenderer(std::string* error);
  bool MakeTexture(int width, int height);
  void ShowSurface() override;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
};

bool SdlWindow::Open(const WindowConfig& config, std::string* error) {
  // Never a mode switch: full screen covers the desktop at its own resolution.
  Uint32 flags = SDL_WINDOW_HIDDEN | (config.resizable ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_SKIP_TASKBAR);
  configWidth_ = config.width;
  configHeight_ = config.height;
  SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), config.width,
                 config.height};
  if (config.fullScreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Full screen is a request to the window manager. Where none runs (a bare
    // X server) nobody resizes the window, so it starts out covering the display.
    SDL_Rect display;
    if (SDL_GetDisplayBounds(0, &display) == 0) place = display;
  }
  window_ = SDL_CreateWindow(config.title.c_str(), place.x, place.y, place.w, place.h, flags);
  if (!window_) {
    *error = std::string("cannot create the window: ") + SDL_GetError();
    return false;
  }
  if (!MakeRenderer(error)) return false;
  if (!MakeTexture(config.width, config.height)) {
    *error = std::string("cannot create the frame texture: ") + SDL_GetError();
    return false;
  }
  return true;
}

bool SdlWindow::MakeRenderer(std::string* error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *error = std::string("cannot create a renderer: ") + SDL_GetError();
    return false;
  }
  return true;
}

// Made at creation for the configured size; again only if a frame of
// another size arrives.
bool SdlWindow::MakeTexture(int width, int height) {
  if (texture_) SDL_DestroyTexture(texture_);
  textureWidth_ = textureHeight_ = 0;
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture_) return false;
  // Keeps the aspect ratio: the rest of the display stays black.
  SDL_RenderSetLogicalSize(renderer_, width, height);
  textureWidth_ = width;
  textureHeight_ = height;
  return true;
}

void SdlWindow::Show() {
  if (window_) SDL_ShowWindow(window_);
}

void SdlWindow::Close() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  textureWidth_ = textureHeight_ = 0;
}

Key KeyFromSdl(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return k >= SDLK_a && k <= SDLK_z ? LetterKey(static_cast<char>(k)) : Key::None;
  }
}

// Keys no program knows are dropped.
bool Translate(const SDL_Event& e, InputEvent* out) {
  switch (e.type) {
    case SDL_QUIT: out->kind = InputEvent::kQuit; return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE)
        out->kind = InputEvent::kQuit;
      else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        out->kind = InputEvent::kResized;
      else
        return false;
      return true;
    case SDL_KEYDOWN:
      out->kind = InputEvent::kKey;
      out->key = KeyFromSdl(e.key.keysym.sym);
      out->repeat = e.key.repeat != 0;
      return out->key != Key::None;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out->kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::kButtonDown : InputEvent::kButtonUp;
      out->button = e.button.button == SDL_BUTTON_LEFT    ? InputEvent::kLeft
                    : e.button.button == SDL_BUTTON_RIGHT ? InputEvent::kRight
                                                          : InputEvent::kMiddle;
      out->x = e.button.x, out->y = e.button.y;
      return true;
    case SDL_MOUSEMOTION:
      out->kind = InputEvent::kMotion;
      out->x = e.motion.x, out->y = e.motion.y, out->dx = e.motion.xrel, out->dy = e.motion.yrel;
      return true;
    case SDL_MOUSEWHEEL:
      out->kind = InputEvent::kWheel;
      out->wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      return true;
    default: return false;
  }
}

bool SdlWindow::PollEvent(InputEvent* event) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    *event = InputEvent{};
    if (Translate(e, event)) return true;
  }
  return false;
}

void SdlWindow::ClientSize(int* width, int* height) const {
  *width = configWidth_;
  *height = configHeight_;
  if (window_) SDL_GetWindowSize(window_, width, height);
}

void SdlWindow::ShowSurface() {
  if (!renderer_ || surfaceWidth_ == 0) return;
  if ((surfaceWidth_ != textureWidth_ || surfaceHeight_ != textureHeight_) &&
      !MakeTexture(surfaceWidth_, surfaceHeight_))
    return;
  SDL_UpdateTexture(texture_, nullptr, surface_.data(), surfaceWidth_ * static_cast<int>(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

// SDL falls back to an invisible offscreen driver when it finds no display;
// a user who asked for a window must hear that there is none instead.
bool InitVideo(std::string* error) {
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = requested && *requested;
  // Without a Wayland socket, probing Wayland only prints noise.
  if (!chosen && !std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display (") + SDL_GetError() + "); use --headless to run without one";
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!chosen && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    *error = "no display; use --headless to run without one";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Window> MakeSdlWindow(const WindowConfig& config, std::string* error) {
  if (config.width <= 0 || config.height <= 0) {
    *error = "the back buffer has no area";
    return nullptr;
  }
  // SDL's video stays up until the process ends: shutting it down unloads the
  // display libraries, whose leftovers the leak checker then reports as ours.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && !InitVideo(error)) return nullptr;
  auto window = std::make_unique<SdlWindow>();
  if (!window->Open(config, error)) return nullptr;
  return window;
}

}  // namespace host
