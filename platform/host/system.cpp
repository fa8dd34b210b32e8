// The message box and the executable's directory.
#include "platform/host/system.h"

#include <SDL.h>
#include <unistd.h>

#include <vector>

namespace host {

// Works before (and without) SDL's video subsystem: SDL opens its own
// connection to the display for the box.
bool ShowMessageBox(const char* title, const char* text, uint32_t style, std::string* error) {
  SDL_MessageBoxButtonData ok{};
  ok.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  ok.buttonid = 0;
  ok.text = "OK";
  SDL_MessageBoxData box{};
  box.flags = (style & 0xF0u) == MB_ICONSTOP ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  box.title = title ? title : "";
  box.message = text ? text : "";
  box.numbuttons = 1;
  box.buttons = &ok;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) == 0) return true;
  if (error) *error = SDL_GetError();
  return false;
}

// "." when the link cannot be read; "/" for a program in the root directory.
std::string ExecutableDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return ".";
    if (static_cast<size_t>(n) < buffer.size()) {
      const std::string path(buffer.data(), static_cast<size_t>(n));
      const size_t slash = path.find_last_of(PathSeparator);
      if (slash == std::string::npos) return ".";
      return slash == 0 ? std::string(1, PathSeparator) : path.substr(0, slash);
    }
    if (buffer.size() >= (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);  // the link may have been cut short
  }
}

}  // namespace host
