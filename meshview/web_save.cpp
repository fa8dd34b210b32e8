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

namespace {

// The module's file system starts with the umask 0777, which the converter
// reads to give its files no permissions at all (unreadable to the page); a
// process's usual 022 instead, set as the module starts. Here, in the
// program's own code: a host file the program does not use is not linked.
const mode_t kStartMask = umask(022);

}  // namespace

// Writes `out` (a .glb); returns "" or the one-line reason it could not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* meshview_save_gltf(const char* in, const char* out) {
  static std::string reason;
  reason.clear();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(out).parent_path(), ec);
  std::vector<std::string> warnings;
  if (!ConvertXFile(in, out, 0, &warnings, &reason) && reason.empty()) reason = "the conversion failed";
  for (const std::string& w : warnings) std::fprintf(stderr, "meshconvert: warning: %s\n", Printable(w).c_str());
  return reason.c_str();
}
