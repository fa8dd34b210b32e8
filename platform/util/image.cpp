// DecodeImage: the format from the file's first bytes, then its decoder
// (image_codecs.h). Running out of memory while decoding is a failure of
// the file, not an abort.
#include "platform/util/image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/util/image_codecs.h"

namespace {

// The length test comes first because memcmp reads eight bytes.
bool IsPng(const uint8_t* d, size_t n) { return n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

// "12 MiB" (rounded down), or the bytes below 1 MiB.
std::string Amount(uint64_t bytes) {
  return bytes >= (uint64_t(1) << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

// The sides are checked before the product, which keeps it at 2^30 bytes or less. A caller can
// lower the byte limit but not raise it: 8192x8192 takes exactly 256 MiB and is the largest square
// accepted.
bool ImageSizeAcceptable(int width, int height, size_t maxBytes) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         size_t(width) * size_t(height) * 4 <= std::min(maxBytes, kMaxImageBytes);
}

bool DecodeFailed(Image* out, std::string* error, std::string why) {
  *out = Image{};
  if (error) *error = std::move(why);
  return false;
}

std::string TooLarge(int64_t width, int64_t height, size_t maxBytes) {
  const std::string size = "image of " + std::to_string(width) + "x" + std::to_string(height);
  // Negative sides count as zero, since the cast would make them huge. A product that wraps does
  // no harm, because sides that long are caught by the side limits below.
  const uint64_t bytes = uint64_t(std::max<int64_t>(width, 0)) * uint64_t(std::max<int64_t>(height, 0)) * 4;
  // The caller's budget is blamed only when it is the tighter limit and the image would otherwise
  // fit.
  if (maxBytes >= kMaxImageBytes || width > kMaxImageSide || height > kMaxImageSide || bytes > kMaxImageBytes)
    return size + " is too large";
  return size + " needs " + Amount(bytes) + " of pixels, more than the " + Amount(maxBytes) + " left for it";
}

std::string TooShort(int64_t width, int64_t height, size_t bytes) {
  return "image of " + std::to_string(width) + "x" + std::to_string(height) + " needs more than its " +
         std::to_string(bytes) + " bytes can hold";
}

// PNG and JPEG are known by their opening bytes. TGA has no such signature, so everything else
// goes to the last decoder, which must reject what it cannot read.
bool DecodeImage(const uint8_t* data, size_t size, Image* out, std::string* error, size_t maxBytes) {
  if (!data || size == 0) return DecodeFailed(out, error, "no image data");
  try {
    if (IsPng(data, size)) return DecodePng(data, size, out, error, maxBytes);
    if (IsJpeg(data, size)) return DecodeJpeg(data, size, out, error, maxBytes);
    return DecodeBmpOrTga(data, size, out, error, maxBytes);
  } catch (const std::bad_alloc&) {
    return DecodeFailed(out, error, "out of memory decoding the image");
  }
}
