// Picks the window backend for a configuration.
#include <new>

#include "platform/host/backends.h"

namespace host {

namespace {

std::unique_ptr<Window> MakeWindow(const WindowConfig& config, std::string* reason) {
  if (config.headless) return MakeHeadlessWindow(config);
#if defined(__EMSCRIPTEN__)
  return MakeCanvasWindow(config, reason);
#else
  return MakeSdlWindow(config, reason);
#endif
}

}  // namespace

std::unique_ptr<Window> CreateWindow(const WindowConfig& config, std::string* error) {
  if (error) error->clear();
  // Backends get this local string, so they can write a reason even when the caller passed a null
  // `error`.
  std::string reason;
  std::unique_ptr<Window> window;
  // Only running out of memory turns into a null window with a reason; other exceptions pass
  // through to the caller.
  try {
    window = MakeWindow(config, &reason);
  } catch (const std::bad_alloc&) {
    window.reset();
    reason = "out of memory opening the window";
  }
  if (!window && error) *error = reason;
  return window;
}

}  // namespace host
