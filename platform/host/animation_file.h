// The file both animation writers end in, and their shared checks. Internal
// to the host layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/host/animation_writer.h"
#include "platform/host/output_file.h"

namespace host {

// An open output file that reports the first failure of any write. Unless
// it is closed whole, it is discarded (output_file.h): a failed or
// unfinished run leaves no broken picture behind that it made.
class AnimationFile {
 public:
  bool Open(const std::string& path, std::string* error);  // "cannot create PATH: why"
  // The reasons of these two do not name the file: the caller does.
  bool Write(const void* bytes, size_t size, std::string* error);
  bool Close(std::string* error);  // flushes; false when anything was lost

 private:
  OutputFile file_;
};

// Milliseconds from `first` to `tick`, wrapping like the counter; false (with
// `error`) when the clock ran backwards.
bool TicksSince(int32_t first, int32_t tick, int64_t previous, int64_t* out, std::string* error);

std::unique_ptr<AnimationWriter> MakeWebpWriter(std::unique_ptr<AnimationFile> file);
std::unique_ptr<AnimationWriter> MakeGifWriter(std::unique_ptr<AnimationFile> file);

}  // namespace host
