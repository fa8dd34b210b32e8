// BMP and TGA through stb_image, restricted to those two formats; run-length
// bitmaps go to bmp_rle.h. A bitmap stored top row first announces a
// negative height, which stb's header probe passes on as it is and its
// decoder reads correctly: the size check takes its magnitude.
//
// Two things stb leaves to its caller are checked first, because both would
// put leftover memory into the picture: an uncompressed TGA must hold all
// its pixels (stb does not check that read), and a palette bitmap's indices
// must lie within the palette stb reads (indices past it are mapped to the
// last entry, in a copy of the file).
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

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

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// An uncompressed true-colour or grey TGA (the kind stb reads row by row
// without checking) that ends before its last pixel: the reason, else empty.
std::string TruncatedTga(const uint8_t* d, size_t n, int width, int height) {
  if (IsBmp(d, n) || n < 18 || d[1] != 0 || (d[2] != 2 && d[2] != 3)) return {};
  const uint32_t bits = d[16];
  if (bits == 15 || (bits == 16 && d[2] == 2)) return {};  // read pixel by pixel, zero past the end
  const uint64_t need = 18 + uint64_t(d[0]) + uint64_t(width) * uint64_t(height) * ((bits + 7) / 8);
  if (need <= n) return {};
  return "TGA of " + std::to_string(width) + "x" + std::to_string(height) + " needs " + std::to_string(need) +
         " bytes; the file has " + std::to_string(n);
}

// A bitmap of 1, 4 or 8 bits per pixel, without compression, as stb reads
// it: the palette fills the gap between the headers and the pixels. Indices
// past that palette become its last entry (a copy in `patched`); a bitmap
// with no room for a palette is refused with the reason.
std::string ClampPaletteIndices(const uint8_t* d, size_t n, std::vector<uint8_t>* patched) {
  if (!IsBmp(d, n) || n < 30) return {};
  const int headerSize = int(U32(d + 14)), offset = int(U32(d + 10));
  const bool core = headerSize == 12;
  if (!core && (n < 34 || U32(d + 30) != 0)) return {};
  const int bits = int(U16(d + (core ? 24 : 28)));
  if (bits != 1 && bits != 4 && bits != 8) return {};
  const int64_t width = core ? int64_t(U16(d + 18)) : int64_t(int32_t(U32(d + 18)));
  const int64_t rows = core ? int64_t(U16(d + 20)) : std::llabs(int64_t(int32_t(U32(d + 22))));
  const int entries = core ? (offset - 14 - 24) / 3 : (offset - 14 - headerSize) >> 2;
  if (entries > 256 || entries >= (1 << bits)) return {};  // stb refuses, or every index is in range
  if (entries < 1) return "bitmap of " + std::to_string(bits) + " bits per pixel has no palette";
  const int64_t rowBytes = (width * bits + 31) / 32 * 4;
  const uint8_t last = uint8_t(entries - 1), mask = uint8_t((1 << bits) - 1);
  for (int64_t y = 0; y < rows; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      const int64_t at = int64_t(offset) + y * rowBytes + x * bits / 8;
      if (at < 0 || uint64_t(at) >= n) return {};  // stb reads zeros past the end
      const int shift = 8 - bits - int(x * bits % 8);
      const uint8_t* src = patched->empty() ? d : patched->data();
      if (((src[at] >> shift) & mask) <= last) continue;
      if (patched->empty()) patched->assign(d, d + n);
      (*patched)[size_t(at)] = uint8_t(((*patched)[size_t(at)] & ~(mask << shift)) | (last << shift));
    }
  }
  return {};
}

}  // namespace

bool DecodeBmpOrTga(const uint8_t* data, size_t size, Image* out, std::string* error, size_t maxBytes) {
  if (size > size_t(INT_MAX)) return DecodeFailed(out, error, "image file too large");
  if (IsRunLengthBmp(data, size)) return DecodeRunLengthBmp(data, size, out, error, maxBytes);
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    return DecodeFailed(out, error, "not a readable image: " + StbReason());
  if (IsBmp(data, size) && height < 0 && height != INT_MIN) height = -height;  // top row first
  if (!ImageSizeAcceptable(width, height, maxBytes)) return DecodeFailed(out, error, TooLarge(width, height, maxBytes));
  // A run-length TGA packet gives at most 128 pixels a byte; a plain bitmap, 8.
  if (uint64_t(width) * uint64_t(height) > uint64_t(size) * 128)
    return DecodeFailed(out, error, TooShort(width, height, size));

  if (std::string why = TruncatedTga(data, size, width, height); !why.empty()) return DecodeFailed(out, error, why);
  std::vector<uint8_t> patched;
  if (std::string why = ClampPaletteIndices(data, size, &patched); !why.empty()) return DecodeFailed(out, error, why);
  if (!patched.empty()) data = patched.data();

  std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
  if (!rgba) return DecodeFailed(out, error, "cannot decode image: " + StbReason());
  if (!ImageSizeAcceptable(width, height, maxBytes))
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
