// DecodeImage: the format from the file's first bytes, then its decoder
// (image_codecs.h). Running out of memory while decoding is a failure of
// the file, not an abort.
#include "platform/util/image.h"

#include <cstring>
#include <new>

#include "platform/util/image_codecs.h"

namespace {

// The length test comes first so that memcmp does not read past the end of a shorter input.
bool IsPng(const uint8_t* d, size_t n) { return n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

}  // namespace

bool ImageSizeAcceptable(int width, int height) {
  // The byte limit is tighter than the side limit for square images: 8192x8192 takes exactly 256
  // MiB and passes, while 16384x16384 would take 1 GiB and is refused. Negative sides fail before
  // the casts could turn them into huge sizes.
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         size_t(width) * size_t(height) * 4 <= kMaxImageBytes;
}

bool DecodeFailed(Image* out, std::string* error, std::string why) {
  *out = Image{};
  if (error) *error = std::move(why);
  return false;
}

std::string TooLarge(int64_t width, int64_t height) {
  return "image of " + std::to_string(width) + "x" + std::to_string(height) + " is too large";
}

std::string TooShort(int64_t width, int64_t height, size_t bytes) {
  return "image of " + std::to_string(width) + "x" + std::to_string(height) + " needs more than its " +
         std::to_string(bytes) + " bytes can hold";
}

bool DecodeImage(const uint8_t* data, size_t size, Image* out, std::string* error) {
  if (!data || size == 0) return DecodeFailed(out, error, "no image data");
  try {
    if (IsPng(data, size)) return DecodePng(data, size, out, error);
    if (IsJpeg(data, size)) return DecodeJpeg(data, size, out, error);
    // Data with neither signature lands here, so unrecognised input gets its failure reason from
    // this decoder.
    return DecodeBmpOrTga(data, size, out, error);
  } catch (const std::bad_alloc&) {
    // Only std::bad_alloc becomes a decoding failure; other exceptions pass through to the caller.
    return DecodeFailed(out, error, "out of memory decoding the image");
  }
}
