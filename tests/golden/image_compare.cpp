/*
 * Moves frames between PNG files and 0x00RRGGBB words through libpng's simplified API, and
 * compares two frames channel by channel. Alpha is cleared on reading and set to opaque on
 * writing, so a frame whose top bytes are zero survives a round trip unchanged.
 */
#include "tests/golden/image_compare.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

bool ReadPng(const std::string& path, Frame* out, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  // One 32-bit word per pixel matches the four-byte format, so libpng can fill the vector directly
  // with its default row stride.
  out->pixels.assign(size_t(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  // Without this, an opaque file would hold FF in the top byte and never equal a frame word for
  // word.
  for (uint32_t& p : out->pixels) p &= 0x00FFFFFF;
  return true;
}

bool WritePngFile(const std::string& path, const Frame& frame, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> opaque(frame.pixels);
  for (uint32_t& p : opaque) p |= 0xFF000000;
  if (!png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  return true;
}

Difference Compare(const Frame& actual, const Frame& expected, int threshold) {
  Difference d;
  d.image.width = actual.width;
  d.image.height = actual.height;
  d.image.pixels.assign(actual.pixels.size(), 0);
  // Differing sizes return early, since the loop indexes both frames by one counter. Every actual
  // pixel then counts as differing and the image stays black.
  if (actual.width != expected.width || actual.height != expected.height) {
    d.differing = static_cast<long>(actual.pixels.size());
    d.largest = 255;
    return d;
  }
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int a = (actual.pixels[i] >> shift) & 0xFF, e = (expected.pixels[i] >> shift) & 0xFF;
      worst = std::max(worst, std::abs(a - e));
    }
    // The largest difference is recorded even when it is within the threshold.
    d.largest = std::max(d.largest, worst);
    if (worst > threshold) {
      ++d.differing;
      // The offset of 64 keeps small differences visible: 1 level gives grey 68, and from 48
      // levels up the value is capped at 255.
      const uint32_t v = static_cast<uint32_t>(std::min(255, 64 + worst * 4));
      d.image.pixels[i] = v << 16 | v << 8 | v;
    }
  }
  return d;
}
