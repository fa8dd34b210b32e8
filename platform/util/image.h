// Image decoding from memory: BMP (run-length coded ones too), PNG, JPEG and
// TGA, always to 8 bits per channel, stored as A8R8G8B8 words (0xAARRGGBB),
// rows top to bottom.
//
//   Image image;
//   std::string why;
//   if (!DecodeImage(bytes.data(), bytes.size(), &image, &why)) report(why);
//   uint32_t topLeft = image.pixels[0];
//
// Any input is safe: sizes are checked against limits before anything is
// decoded, and a failure leaves `out` empty with the reason in `error`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width * height, row-major
};

constexpr int kMaxImageSide = 16384;
constexpr size_t kMaxImageBytes = size_t(256) << 20;  // of decoded A8R8G8B8 pixels

// Within both limits above, and within `maxBytes` of pixels.
bool ImageSizeAcceptable(int width, int height, size_t maxBytes = kMaxImageBytes);

// `maxBytes` lowers the pixel limit for a caller with less room (a model's
// texture budget, texture_cache.h); it is checked as the other limits are,
// before the pixels are allocated.
bool DecodeImage(const uint8_t* data, size_t size, Image* out, std::string* error, size_t maxBytes = kMaxImageBytes);
