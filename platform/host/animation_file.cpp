// Choosing the animation writer, and the file both of them write.
#include "platform/host/animation_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

// Only `text` is lowered, so `ending` must be given in lower case: "RUN.GIF" matches ".gif", but
// nothing matches ".GIF". The length check keeps `text.size() - n` from wrapping below zero.
bool EndsWith(const std::string& text, const char* ending) {
  const size_t n = std::strlen(ending);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i]) return false;
  return true;
}

}  // namespace

bool IsAnimationPath(const std::string& path) { return EndsWith(path, ".webp") || EndsWith(path, ".gif"); }

std::unique_ptr<AnimationWriter> OpenAnimationWriter(const std::string& path, std::string* error) {
  const bool webp = EndsWith(path, ".webp");
  if (!webp && !EndsWith(path, ".gif")) {
    *error = path + ": an animation file ends in .webp or .gif";
    return nullptr;
  }
  // The ending is settled before this point, so a name with a wrong one never creates a file.
  auto file = std::make_unique<AnimationFile>();
  if (!file->Open(path, error)) return nullptr;
  return webp ? MakeWebpWriter(std::move(file)) : MakeGifWriter(std::move(file));
}

bool AnimationFile::Open(const std::string& path, std::string* error) {
  if (file_.Open(path)) return true;
  *error = "cannot create " + path + ": " + std::strerror(errno);
  return false;
}

bool AnimationFile::Write(const void* bytes, size_t size, std::string* error) {
  if (!file_.File()) {
    *error = "the file is closed";
    return false;
  }
  // An empty write succeeds without touching the file; a short count from fwrite is a failure,
  // even though part of the bytes went out.
  if (size == 0 || std::fwrite(bytes, 1, size, file_.File()) == size) return true;
  *error = std::strerror(errno);
  return false;
}

bool AnimationFile::Close(std::string* error) {
  // With no file open there is nothing left to lose, so closing again succeeds.
  if (!file_.File()) return true;
  if (file_.Close()) return true;
  *error = std::strerror(errno);
  file_.Discard();
  return false;
}

// The subtraction is unsigned: `first` 2147483647 and `tick` -2147483648 give 1. `previous` is an
// earlier result, or 0; an equal time passes, and `*out` is set only on success.
bool TicksSince(int32_t first, int32_t tick, int64_t previous, int64_t* out, std::string* error) {
  // Relative to the first frame, so a run across the counter's wrap keeps counting up.
  const int64_t since = static_cast<uint32_t>(static_cast<uint32_t>(tick) - static_cast<uint32_t>(first));
  if (since < previous) {
    *error = "the frames' clock ran backwards";
    return false;
  }
  if (since > INT32_MAX) {
    *error = "the run lasts longer than an animated picture can (2147483647 ms)";
    return false;
  }
  *out = since;
  return true;
}

}  // namespace host
