/*
 * Reads a command line of one output folder and an optional vertex count, in either order. The
 * record is reset to its defaults and then filled argument by argument, so after a failure it may
 * hold part of the line, while `error` holds the reason.
 */
#include "keyframe_mesh/model/generator_options.h"

#include <charconv>
#include <cstring>

namespace {

bool ParseCount(const char* text, uint32_t* out) {
  uint64_t value = 0;
  const char* end = text + std::strlen(text);
  // from_chars skips no blanks and accepts no sign for an unsigned type, so " 5", "+5" and "-5"
  // fail here; "5k" fails because the text is not used up.
  const std::from_chars_result r = std::from_chars(text, end, value);
  if (r.ec != std::errc() || r.ptr != end || value < 1 || value > kMaxVertexCount) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

const char* GeneratorUsage() { return "usage: make_keyframe_model OUTDIR [--vertices N]"; }

bool ParseGeneratorOptions(int argc, const char* const* argv, GeneratorOptions* out, std::string* error) {
  *out = GeneratorOptions{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "--vertices";
    // The comma expression stores the message first and then returns false.
    if (takesValue && i + 1 >= argc) return *error = arg + " needs a value", false;
    if (arg == "--vertices") {
      if (!ParseCount(argv[++i], &out->vertices))
        return *error = "--vertices wants a whole number from 1 to " + std::to_string(kMaxVertexCount), false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short to count as an option and is taken as the folder name.
      return *error = "unknown option " + arg, false;
    } else if (out->outputFolder.empty()) {
      out->outputFolder = arg;
    } else {
      return *error = "one output folder only, not also " + arg, false;
    }
  }
  if (out->outputFolder.empty()) return *error = "no output folder given", false;
  return true;
}
