/*
 * Turns the command line into a ViewOptions, or says on standard error why it cannot.
 * ParseViewOptions fills a local copy option by option, CheckCombination then judges the copy as a
 * whole, and only one that passes is stored in the caller's struct. The status tells the caller
 * what to do: -1 to go on, 0 when the help was printed, 2 for a usage error. A leading --thumbnail
 * takes its own path, past both the loop and the combination check.
 */
#include "meshview/view_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/util/printable.h"

namespace {

constexpr const char* kUsage =
    "usage: meshview FILE.x [--frames N] [--step MS] [--crc]\n"
    "       meshview --headless FILE.x --out PICTURE.png [--size WxH] [--anim NAME|INDEX] [--time MS]\n"
    "       meshview --headless FILE.x --frames N [--step MS] --out DIR [--size WxH] [--anim NAME|INDEX] [--time MS]\n"
    "           [--overlay] [--crc] (with --crc, --out may be left out)\n"
    "       meshview --headless --out SHEET.png [--size WxH] FILE.x FILE.x ...\n"
    "       meshview --thumbnail SIZE FILE.x PICTURE.png\n"
    "           (a square picture of the bind pose, SIZE pixels a side, at most 1024)\n"
    "FILE.x: a .x model, or a .glb or .gltf file.\n";

int Usage(const char* what, const char* value) {
  std::fprintf(stderr, "meshview: %s%s%s; usage: meshview FILE.x, or meshview --help\n", what, value ? " " : "",
               value ? Printable(value).c_str() : "");
  return 2;
}

bool ParseTime(const char* text, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // errno, cleared above because strtod never resets it, catches numbers too large for a double
  // such as 1e999; isfinite catches "inf" and "nan", which strtod accepts without an error. Text
  // left after the number, as in "5s", fails on *end.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseSize(const char* text, int* width, int* height) {
  if (!text) return false;
  char* end = nullptr;
  const long w = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  const long h = std::strtol(second, &end, 10);
  // errno is not consulted here: strtol turns a number too large for a long into LONG_MAX, which
  // is left to the side limit. Comparing before the casts keeps the narrowing to int from hiding a
  // large value.
  if (end == second || *end != '\0' || w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide) return false;
  *width = int(w);
  *height = int(h);
  return true;
}

bool ParseCount(const char* text, int64_t* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < 1 || v > 1000000) return false;
  *out = v;
  return true;
}

// The combinations that make sense, once every option is read.
int CheckCombination(const ViewOptions& o) {
  // Returns -1 when the options go together, otherwise the status from Usage. This test also keeps
  // LayOutSheet below from being called with no files.
  if (o.files.empty()) return Usage("no model file given", nullptr);
  if (!o.headless) {
    if (o.files.size() > 1) return Usage("a window shows one file; contact sheets need --headless", nullptr);
    if (!o.out.empty()) return Usage("--out needs --headless", nullptr);
    return -1;
  }
  if (o.out.empty() && !(o.crc && o.files.size() == 1)) return Usage("--headless needs --out", nullptr);
  // ParseCount stores nothing below 1, so a count of 0 or more is taken to mean that --frames was
  // given.
  if (o.files.size() > 1 && (o.frames >= 0 || !o.anim.empty()))
    return Usage("a contact sheet shows bind poses: no --frames or --anim", nullptr);
  if (o.files.size() > 1) {
    const SheetLayout s = LayOutSheet(o);
    // Each side is computed in 64 bits, and the product is taken in 64 bits too, so a sheet of
    // many large cells is measured here rather than wrapping to a small number.
    if (uint64_t(s.width) * uint64_t(s.height) > kMaxPicturePixels) {
      const std::string what = "a contact sheet of " + std::to_string(o.files.size()) + " cells of " +
                               std::to_string(s.cellWidth) + " x " + std::to_string(s.cellHeight) + " is " +
                               std::to_string(s.width) + " x " + std::to_string(s.height) +
                               " pixels, more than the limit of " + std::to_string(kMaxPicturePixels) + " (" +
                               std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide) + ")";
      return Usage(what.c_str(), nullptr);
    }
  }
  return -1;
}

// `--thumbnail SIZE IN OUT`, the form file managers' thumbnailers call: a
// headless picture of the bind pose and nothing else.
int ParseThumbnail(int argc, char** argv, ViewOptions* out) {
  // The five are the program's name, --thumbnail, SIZE, the model and the picture.
  if (argc != 5) return Usage("--thumbnail takes SIZE FILE.x PICTURE.png and no other option", nullptr);
  int64_t size = 0;
  if (!ParseCount(argv[2], &size)) return Usage("bad value for --thumbnail", argv[2]);
  if (!*argv[4]) return Usage("no picture named for --thumbnail", nullptr);
  ViewOptions o;
  o.headless = true;
  // A size above the limit is reduced to it, not refused; taking the minimum in 64 bits comes
  // before the cast to int.
  o.width = o.height = int(std::min<int64_t>(size, kLargestThumbnail));
  o.files = {argv[3]};
  o.out = argv[4];
  *out = o;
  return -1;
}

}  // namespace

// The grid is as near square as whole columns allow: 5 files give ceil(2.24) = 3 columns and (5 +
// 2) / 3 = 2 rows, so 600 x 300 with the default cells. Needs at least one file, since with none
// the row count would divide by zero columns.
SheetLayout LayOutSheet(const ViewOptions& o) {
  SheetLayout s;
  s.cellWidth = o.sizeGiven ? o.width : 200;
  s.cellHeight = o.sizeGiven ? o.height : 150;
  const int count = int(o.files.size());
  s.columns = int(std::ceil(std::sqrt(double(count))));
  s.rows = (count + s.columns - 1) / s.columns;
  s.width = int64_t(s.columns) * s.cellWidth;
  s.height = int64_t(s.rows) * s.cellHeight;
  return s;
}

int ParseViewOptions(int argc, char** argv, ViewOptions* out) {
  // Recognised only as the first argument; anywhere later it falls through to the unknown options.
  if (argc > 1 && !std::strcmp(argv[1], "--thumbnail")) return ParseThumbnail(argc, argv, out);
  ViewOptions o;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Only looked at here; the index moves past it at the loop's end, if the option turns out to
    // take a value.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true, takesValue = true;
    if (!std::strcmp(arg, "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!std::strcmp(arg, "--crc")) {
      o.crc = true;
      takesValue = false;
    } else if (!std::strcmp(arg, "--overlay")) {
      o.overlay = true;
      takesValue = false;
    } else if (!std::strcmp(arg, "--headless")) {
      o.headless = true;
      takesValue = false;
    } else if (!std::strcmp(arg, "--out")) {
      ok = value && *value;
      if (ok) o.out = value;
    } else if (!std::strcmp(arg, "--size")) {
      ok = ParseSize(value, &o.width, &o.height);
      o.sizeGiven = true;
    } else if (!std::strcmp(arg, "--anim")) {
      ok = value && *value;
      if (ok) o.anim = value;
    } else if (!std::strcmp(arg, "--time")) {
      ok = ParseTime(value, &o.timeMs);
    } else if (!std::strcmp(arg, "--step")) {
      ok = ParseTime(value, &o.stepMs) && o.stepMs >= 0;
      o.stepGiven = true;
    } else if (!std::strcmp(arg, "--frames")) {
      ok = ParseCount(value, &o.frames);
    } else if (arg[0] == '-' && arg[1] == '-') {
      return Usage("unknown option", arg);
    } else {
      o.files.push_back(arg);
      takesValue = false;
    }
    // A missing value is left to the general message below, which tells "no value" from "bad
    // value".
    if (!ok && !std::strcmp(arg, "--size") && value) {
      const std::string what = std::string("bad value for --size ") + Printable(value) + " (1 to " +
                               std::to_string(kMaxPictureSide) + " pixels a side, as WxH)";
      return Usage(what.c_str(), nullptr);
    }
    if (!ok) return Usage(value ? "bad value for" : "no value for", arg);
    if (takesValue) ++i;
  }
  // Returning here, like the earlier error returns, leaves the caller's options untouched.
  if (const int status = CheckCombination(o); status >= 0) return status;
  *out = o;
  return -1;
}
