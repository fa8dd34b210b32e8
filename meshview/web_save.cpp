// The page's "Save as glTF" (web/program.js): the model the page opened,
// converted by meshconvert into the module's file system, for the page to
// hand to the user as a download.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "meshconvert/convert_file.h"
#include "platform/util/printable.h"

// Writes `out` (a .glb); returns "" or the one-line reason it could not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* meshview_save_gltf(const char* in, const char* out) {
  static std::string reason;
  reason.clear();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(out).parent_path(), ec);
  std::vector<std::string> warnings;
  if (!ConvertXFile(in, out, 0, &warnings, &reason) && reason.empty()) reason = "the conversion failed";
  // The browser's file system keeps the umask the converter reads as 0777:
  // the file would come out unreadable to the page.
  if (reason.empty()) chmod(out, 0644);
  for (const std::string& w : warnings) std::fprintf(stderr, "meshconvert: warning: %s\n", Printable(w).c_str());
  return reason.c_str();
}
