/*
 * Measures how far two frames differ and saves frames or their differences as PNG files. The two
 * public writers unpack each colour word into a tight buffer of three bytes a pixel and pass it to
 * one shared routine, which opens, closes and if need be removes the file, while libpng does the
 * encoding. The top byte of a word is ignored throughout. Nothing is kept between calls, and
 * callers must supply width * height words per frame.
 */
#include "tests/reference/frame_diff.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool Inside(const RECT& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

int LargestChannelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  // The three colour channels are compared separately and the worst one counts, so a large error
  // in blue can't be hidden by red and green that agree.
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
  return worst;
}

// libpng reports errors by longjmp; nothing with a destructor may live
// between the setjmp and the calls that can jump.
bool WriteRows(FILE* file, const std::vector<uint8_t>& rgb, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A failing libpng call below jumps back here and setjmp then returns non-zero. Both pointers
  // are set before this point and not changed after it, so they are still valid for the clean-up.
  // The null test comes first because info may not have been created.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows follow one another without padding, so row y starts at y * width * 3.
  for (int y = 0; y < height; ++y) png_write_row(png, rgb.data() + size_t(y) * size_t(width) * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WriteRows(file, rgb, width, height);
  // Closing flushes what is still buffered, so a full disk may show only here. The file is closed
  // even when writing has already failed.
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(path.c_str());
  return false;
}

void PutRgb(std::vector<uint8_t>* rgb, size_t i, int r, int g, int b) {
  (*rgb)[i * 3 + 0] = uint8_t(r);
  (*rgb)[i * 3 + 1] = uint8_t(g);
  (*rgb)[i * 3 + 2] = uint8_t(b);
}

}  // namespace

double DifferingFraction(const uint32_t* a, const uint32_t* b, int width, int height, const RECT& exclude,
                         int threshold) {
  size_t compared = 0, differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (Inside(exclude, x, y)) continue;
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      // Counted after the exclusion, so the fraction relates to the compared pixels and not to the
      // whole frame.
      ++compared;
      if (LargestChannelDifference(a[i], b[i]) > threshold) ++differing;
    }
  }
  // With every pixel excluded this would otherwise divide zero by zero.
  return compared ? double(differing) / double(compared) : 0.0;
}

bool WriteDiffImage(const std::string& path, const uint32_t* a, const uint32_t* b, int width, int height,
                    const RECT& exclude, int gain) {
  if (width <= 0 || height <= 0) return false;
  // Widened before multiplying, so the product is not computed in int, where large frames could
  // overflow.
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      if (Inside(exclude, x, y)) {
        PutRgb(&rgb, i, 0, 0, 64);
        continue;
      }
      int c[3];
      for (int k = 0; k < 3; ++k) {
        // Takes the channels in the order red, green, blue: shifts 16, 8 and 0.
        const int shift = 16 - 8 * k;
        // With a gain of 8 a difference of 16 becomes 128, and from 32 upwards the channel is full
        // at 255.
        c[k] = std::min(255, std::abs(Channel(a[i], shift) - Channel(b[i], shift)) * gain);
      }
      PutRgb(&rgb, i, c[0], c[1], c[2]);
    }
  }
  return WriteRgbPng(path, rgb, width, height);
}

bool WriteFramePng(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
    PutRgb(&rgb, i, Channel(pixels[i], 16), Channel(pixels[i], 8), Channel(pixels[i], 0));
  return WriteRgbPng(path, rgb, width, height);
}
