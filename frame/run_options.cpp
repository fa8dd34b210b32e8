/*
 * Turns a command line into a RunOptions record, or into a message and an exit status.
 * ParseOptions walks the arguments once, hands numbers, speeds and key lists to small parsers that
 * check form and range, and collects the results in a local record. Rules that join several
 * options are checked after the walk, and the caller's record is written only when all of them
 * hold.
 */
#include "frame/run_options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/host/animation_writer.h"
#include "platform/util/printable.h"

namespace {

void PrintUsage(FILE* to, const char* program, ProgramInfo info) {
  std::fprintf(to,
               "usage: %s [--windowed | --headless] [--frames N] [--step MS] [--start-tick T] [--speed X] "
               "[--keys K,K,...] [--out DIR | FILE.webp | FILE.gif] [--crc]%s\n",
               program, info.readsData ? " [--data DIR]" : "");
}

bool ParseInteger(const char* text, int64_t low, int64_t high, int64_t* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtoll reports overflow only through errno, which it never resets. Without this a stale error
  // would refuse a good number; without the test below, a number clamped to INT64_MAX would pass
  // for --frames.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

bool ParseSpeed(const char* text, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  // The range test is written as a negation so that "nan", which strtod accepts and which fails
  // every comparison, is refused too.
  if (errno != 0 || *end != '\0' || !(value >= kSlowestSpeed && value <= kFastestSpeed)) return false;
  *out = value;
  return true;
}

// The learning controls' keys by SDL's names for them, in any case.
constexpr struct {
  // Must be lower case: KeyFromName folds only the typed name.
  const char* name;
  host::Key key;
} kKeyNames[] = {
    {"none", host::Key::None}, {"space", host::Key::Space}, {"left", host::Key::Left}, {"right", host::Key::Right},
    {"up", host::Key::Up},     {"down", host::Key::Down},   {"w", host::Key::W},       {"h", host::Key::H},
};

bool KeyFromName(std::string_view name, host::Key* key) {
  for (const auto& k : kKeyNames) {
    if (name.size() != std::strlen(k.name)) continue;
    size_t i = 0;
    while (i < name.size() && std::tolower(static_cast<unsigned char>(name[i])) == k.name[i]) ++i;
    if (i == name.size()) {
      *key = k.key;
      return true;
    }
  }
  return false;
}

// "none,space,right": key names, comma-separated, none left out.
bool ParseKeys(const char* text, std::vector<host::Key>* out) {
  if (!text || !*text) return false;
  out->clear();
  const std::string_view list(text);
  for (size_t begin = 0;;) {
    const size_t comma = list.find(',', begin);
    host::Key key;
    // For "none,space" the first comma is at 4, so the next name begins at 5 and runs to the end.
    // An empty name, as in "none,,up" or after a trailing comma, matches no entry and fails the
    // whole list.
    if (!KeyFromName(list.substr(begin, comma == std::string_view::npos ? comma : comma - begin), &key)) return false;
    out->push_back(key);
    if (comma == std::string_view::npos) return true;
    begin = comma + 1;
  }
}

}  // namespace

// Fills the record directly, without ParseOptions' range checks. frames stays -1, so a caller that
// wants a fixed length sets it.
RunOptions SteppedHeadless(const std::string& program, int32_t step, const std::string& dataDir) {
  RunOptions o;
  o.program = program;
  o.headless = true;
  o.stepped = true;
  o.step = step;
  o.dataDir = dataDir;
  return o;
}

int ParseOptions(int argc, char** argv, const char* program, ProgramInfo info, RunOptions* out) {
  RunOptions o;
  o.program = program;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    int64_t n = 0;
    bool ok = true;
    if (!std::strcmp(arg, "--help")) {
      // Ends the walk at once: later arguments are not looked at, and the caller's record stays
      // untouched.
      PrintUsage(stdout, program, info);
      return 0;
    } else if (!std::strcmp(arg, "--windowed")) {
      o.windowed = true;
      continue;
    } else if (!std::strcmp(arg, "--headless")) {
      o.headless = true;
      continue;
    } else if (!std::strcmp(arg, "--crc")) {
      o.printCrc = true;
      continue;
    } else if (!std::strcmp(arg, "--frames")) {
      ok = ParseInteger(value, 1, INT64_MAX, &n);
      o.frames = n;
    } else if (!std::strcmp(arg, "--step")) {
      ok = ParseInteger(value, 0, INT32_MAX, &n);
      o.stepped = true;
      o.step = static_cast<int32_t>(n);
    } else if (!std::strcmp(arg, "--start-tick")) {
      ok = ParseInteger(value, INT32_MIN, INT32_MAX, &n);
      o.startTick = static_cast<int32_t>(n);
    } else if (!std::strcmp(arg, "--speed")) {
      ok = ParseSpeed(value, &o.speed);
    } else if (!std::strcmp(arg, "--keys")) {
      ok = ParseKeys(value, &o.keys);
    } else if (!std::strcmp(arg, "--out")) {
      ok = value && *value;
      // Clearing both lets the last --out win and keeps at most one of the two targets set.
      o.outDir = o.outAnimation = "";
      if (ok) (host::IsAnimationPath(value) ? o.outAnimation : o.outDir) = value;
    } else if (info.readsData && !std::strcmp(arg, "--data")) {
      ok = value && *value;
      o.dataDir = ok ? value : "";
    } else {
      ok = false;
      // Makes the message name the unknown option itself, not the argument after it.
      value = arg;
    }
    if (!ok) {
      std::fprintf(stderr, "%s: bad option or value '%s'; ", program, Printable(value ? value : arg).c_str());
      PrintUsage(stderr, program, info);
      return 2;
    }
    // Flags without a value skip this through continue.
    ++i;  // the option's value
  }
  // Tested after the walk, so the order of the two flags does not matter.
  if (o.windowed && o.headless) {
    std::fprintf(stderr, "%s: --windowed and --headless exclude each other; ", program);
    PrintUsage(stderr, program, info);
    return 2;
  }
  // A stepped run's frames must fit the time an animated picture can hold.
  if (!o.outAnimation.empty() && o.stepped && o.step > 0 && o.frames > INT32_MAX / o.step) {
    // Dividing avoids overflowing the product: at step 40 the limit is 2147483647 / 40 = 53687091
    // frames, and one more is refused.
    std::fprintf(stderr,
                 "%s: --step %d is too large: %lld frames of it last longer than an animated picture can "
                 "(%d ms); ",
                 program, o.step, static_cast<long long>(o.frames), INT32_MAX);
    PrintUsage(stderr, program, info);
    return 2;
  }
  *out = o;
  return -1;
}
