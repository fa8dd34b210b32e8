// Packing frames into RGB rows, and the checksum of those rows.
#include "platform/host/rgb_rows.h"

#include <zlib.h>

#include <vector>

#include "platform/host/system.h"

namespace host {

// The casts keep the low 8 bits, so the top byte of a pixel is dropped: 0x00102030 becomes 0x10,
// 0x20, 0x30.
void PackRgbRow(const uint32_t* __restrict in, uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    out[3 * x] = static_cast<uint8_t>(in[x] >> 16);
    out[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
    out[3 * x + 2] = static_cast<uint8_t>(in[x]);
  }
}

uint32_t RgbCrc32(const uint32_t* pixels, int width, int height) {
  // zlib's starting value, 0, which an empty image returns unchanged.
  uLong crc = crc32(0L, Z_NULL, 0);
  if (!pixels || width <= 0 || height <= 0) return static_cast<uint32_t>(crc);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    PackRgbRow(pixels + static_cast<size_t>(y) * static_cast<size_t>(width), row.data(), width);
    // Continuing from the previous crc equals one pass over the rows joined together.
    crc = crc32(crc, row.data(), static_cast<uInt>(row.size()));
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace host
