// DecodeImage on stb_image, restricted to the four formats we read and to
// sizes we are willing to hold.
#include "platform/util/image.h"

#include "platform/util/bmp_rle.h"

#include <climits>
#include <memory>

#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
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

bool Fail(std::string* error, Image* out, std::string why) {
  *out = Image{};
  if (error) *error = std::move(why);
  return false;
}

}  // namespace

bool ImageSizeAcceptable(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         size_t(width) * size_t(height) * 4 <= kMaxImageBytes;
}

bool DecodeImage(const uint8_t* data, size_t size, Image* out, std::string* error) {
  if (!data || size == 0) return Fail(error, out, "no image data");
  if (size > size_t(INT_MAX)) return Fail(error, out, "image file too large");
  if (IsRunLengthBmp(data, size)) return DecodeRunLengthBmp(data, size, out, error);
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    return Fail(error, out, "not a readable image: " + StbReason());
  if (!ImageSizeAcceptable(width, height))
    return Fail(error, out, "image of " + std::to_string(width) + "x" + std::to_string(height) + " is too large");

  std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
  if (!rgba) return Fail(error, out, "cannot decode image: " + StbReason());
  if (!ImageSizeAcceptable(width, height)) return Fail(error, out, "decoded image size disagrees with its header");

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
