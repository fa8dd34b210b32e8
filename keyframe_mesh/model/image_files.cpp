/*
 * Builds a BMP byte by byte in a string, with no file access. Numbers go through one writer that
 * emits the low byte first, so the result does not depend on the host's byte order. The headers
 * come first, then the pixel rows from the image's last to its first.
 */
#include "keyframe_mesh/model/image_files.h"

namespace {

void PutLittle(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string EncodeBmp(const RgbImage& image) {
  // Rounds the row up to a multiple of 4: a width of 5 needs 15 bytes, and (15 + 3) & ~3 gives 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(image.height);
  constexpr uint32_t kHeaders = 14 + 40;
  std::string out;
  out.reserve(kHeaders + pixelBytes);
  out += "BM";
  PutLittle(&out, kHeaders + pixelBytes, 4);
  PutLittle(&out, 0, 4);         // reserved
  PutLittle(&out, kHeaders, 4);  // where the pixels start
  PutLittle(&out, 40, 4);        // BITMAPINFOHEADER
  PutLittle(&out, static_cast<uint32_t>(image.width), 4);
  PutLittle(&out, static_cast<uint32_t>(image.height), 4);  // positive: bottom row first
  PutLittle(&out, 1, 2);                                    // planes
  PutLittle(&out, 24, 2);                                   // bits per pixel
  PutLittle(&out, 0, 4);                                    // no compression
  PutLittle(&out, pixelBytes, 4);
  PutLittle(&out, 2835, 4);  // 72 dpi, both ways
  PutLittle(&out, 2835, 4);
  PutLittle(&out, 0, 4);  // no palette
  PutLittle(&out, 0, 4);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb& p = image.At(x, y);
      out.push_back(static_cast<char>(p.b));
      out.push_back(static_cast<char>(p.g));
      out.push_back(static_cast<char>(p.r));
    }
    // Adds the 0 to 3 bytes counted in rowBytes; without them every later row would start at the
    // wrong place.
    out.append(rowBytes - static_cast<uint32_t>(image.width) * 3, '\0');
  }
  return out;
}
