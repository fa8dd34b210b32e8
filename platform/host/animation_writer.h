// Writing a run as one animated picture: a WebP file (libwebp's animation
// encoder, lossless: full colour, exact pixels) or a GIF file (our own encoder: a fixed
// 216-colour palette, ordered dithering, LZW, only the changed part of each
// frame). The file name's ending chooses.
//
//   auto writer = host::OpenAnimationWriter("run.webp", &error);  // opens the file
//   writer->AddFrame(pixels, 640, 480, tick, &error);             // each frame, shown from `tick` on
//   writer->Finish(endTick, &error);                              // the last frame ends at endTick
//
// Ticks are milliseconds of the clock the frames were shown on; each frame
// lasts until the next one's tick. A frame identical to the one before
// lengthens it instead of adding one. GIF keeps hundredths of a second:
// frame times are rounded there without drift, and a frame that rounds to
// no time at all is left out. A writer destroyed before Finish succeeds
// removes its file (only one it created). The reasons AddFrame and Finish
// give do not name the file; the caller's message does. WebP keeps the encoded frames in memory until Finish
// (libwebp assembles the file there); GIF writes each frame as it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class AnimationWriter {
 public:
  virtual ~AnimationWriter() = default;
  // `pixels` are 0x00RRGGBB, width * height; every frame has the first one's size.
  virtual bool AddFrame(const uint32_t* pixels, int width, int height, int32_t tick, std::string* error) = 0;
  // Writes what is left and closes the file; after it the writer takes nothing more.
  virtual bool Finish(int32_t tick, std::string* error) = 0;
};

// True for a name ending in .webp or .gif, in any case.
bool IsAnimationPath(const std::string& path);

// Null with `error` set when the name ends neither in .webp nor in .gif (any
// case) or the file cannot be created.
std::unique_ptr<AnimationWriter> OpenAnimationWriter(const std::string& path, std::string* error);

}  // namespace host
