// The message box and the executable's directory in the browser. The page
// is the window: the box is the page's own dialog, and the program's data
// lies in the module's file system under /bin, as it lies beside the
// desktop program.
#include <emscripten.h>

#include "platform/host/animation_file.h"
#include "platform/host/system.h"

namespace host {

bool ShowMessageBox(const char* title, const char* text, uint32_t /*style*/, std::string* /*error*/) {
  EM_ASM({ alert(UTF8ToString($0) + "\n\n" + UTF8ToString($1)); }, title ? title : "", text ? text : "");
  return true;
}

std::string ExecutableDirectory() { return "/bin"; }

// No libwebp in the page; GIF files are written as on the desktop.
std::unique_ptr<AnimationWriter> MakeWebpWriter(std::unique_ptr<AnimationFile>) { return nullptr; }

}  // namespace host
