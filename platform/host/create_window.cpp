// Picks the window backend for a configuration.
#include "platform/host/backends.h"

namespace host {

std::unique_ptr<Window> CreateWindow(const WindowConfig& config, std::string* error) {
  // `error` may be null; otherwise it is emptied first, so no old message outlives a success.
  if (error) error->clear();
  if (config.headless) return MakeHeadlessWindow(config);
  // Gives the backend a real string to write to even when the caller passed none.
  std::string reason;
#if defined(__EMSCRIPTEN__)
  std::unique_ptr<Window> window = MakeCanvasWindow(config, &reason);
#else
  std::unique_ptr<Window> window = MakeSdlWindow(config, &reason);
#endif
  if (!window && error) *error = reason;
  return window;
}

}  // namespace host
