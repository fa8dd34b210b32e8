// An 8-bit RGB picture in memory, rows top to bottom: the generator's
// texture before it is encoded (image_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

static_assert(sizeof(Rgb) == 3, "rows of Rgb are handed to encoders as bytes");

struct RgbImage {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // width * height

  RgbImage() = default;
  RgbImage(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
