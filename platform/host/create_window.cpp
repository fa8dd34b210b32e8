// Picks the window backend for a configuration.
#include "platform/host/backends.h"

namespace host {

std::unique_ptr<Window> CreateWindow(const WindowConfig& config, std::string* error) {
  if (error) error->clear();
  if (config.headless) return MakeHeadlessWindow(config);
  std::string reason;
  std::unique_ptr<Window> window = MakeSdlWindow(config, &reason);
  if (!window && error) *error = reason;
  return window;
}

}  // namespace host
