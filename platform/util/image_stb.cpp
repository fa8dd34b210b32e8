// BMP and TGA through stb_image, restricted to those two formats; run-length
// bitmaps go to bmp_rle.h. A bitmap stored top row first announces a
// negative height, which stb's header probe passes on as it is and its
// decoder reads correctly: the size check takes its magnitude.
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/util/bmp_rle.h"
#include "platform/util/image_codecs.h"

#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS kMaxImageSide
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

std::string StbReason() {
  const char* why = stbi_failure_reason();
  return why ? why : "unknown error";
}

bool IsBmp(const uint8_t* d, size_t n) { return n >= 2 && d[0] == 'B' && d[1] == 'M'; }

}  // namespace

bool DecodeBmpOrTga(const uint8_t* data, size_t size, Image* out, std::string* error) {
  if (size > size_t(INT_MAX)) return DecodeFailed(out, error, "image file too large");
  if (IsRunLengthBmp(data, size)) return DecodeRunLengthBmp(data, size, out, error);
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    return DecodeFailed(out, error, "not a readable image: " + StbReason());
  if (IsBmp(data, size) && height < 0 && height != INT_MIN) height = -height;  // top row first
  if (!ImageSizeAcceptable(width, height)) return DecodeFailed(out, error, TooLarge(width, height));
  // A run-length TGA packet gives at most 128 pixels a byte; a plain bitmap, 8.
  if (uint64_t(width) * uint64_t(height) > uint64_t(size) * 128)
    return DecodeFailed(out, error, TooShort(width, height, size));

  std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
  if (!rgba) return DecodeFailed(out, error, "cannot decode image: " + StbReason());
  if (!ImageSizeAcceptable(width, height))
    return DecodeFailed(out, error, "decoded image size disagrees with its header");
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * size_t(height));
  const stbi_uc* p = rgba.get();
  for (uint32_t& pixel : image.pixels) {
    pixel = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    p += 4;
  }
  *out = std::move(image);
  return true;
}
