// ResizeImage and HalveImage in 16.16 fixed point.
#include "platform/util/image_scale.h"

#include <algorithm>

namespace {

// 64 bits wide, because Blend4 multiplies a channel by two such weights: 255 * 2^32 does not fit
// in 32 bits.
constexpr int64_t kOne = 1 << 16;

// Where target texel `i` of `target` texels samples a row of `source`
// texels, in 16.16, centres aligned and clamped to the row.
int64_t SourcePosition(int i, int source, int target) {
  // Stretching 2 texels to 4 gives -0.25, 0.25, 0.75 and 1.25, which the clamp turns into 0, 0.25,
  // 0.75 and 1.
  const int64_t p = (int64_t(2 * i + 1) * source * kOne) / (2 * int64_t(target)) - kOne / 2;
  return std::clamp<int64_t>(p, 0, int64_t(source - 1) * kOne);
}

uint32_t Channel(uint32_t texel, int shift) { return (texel >> shift) & 0xFF; }

// Bilinear blend of four texels with 16-bit weights fx, fy.
uint32_t Blend4(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int64_t fx, int64_t fy) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int64_t top = Channel(a, shift) * (kOne - fx) + Channel(b, shift) * fx;
    const int64_t bottom = Channel(c, shift) * (kOne - fx) + Channel(d, shift) * fx;
    // The four weights sum to kOne * kOne, so the rounded result stays within 255 and cannot spill
    // into the neighbouring channel.
    const int64_t v = (top * (kOne - fy) + bottom * fy + (kOne * kOne / 2)) / (kOne * kOne);
    out |= uint32_t(v) << shift;
  }
  return out;
}

// Adding 2 before the division rounds to nearest with halves upward: 0, 0, 1, 1 gives 1, not 0.
uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= ((Channel(a, shift) + Channel(b, shift) + Channel(c, shift) + Channel(d, shift) + 2) / 4) << shift;
  return out;
}

}  // namespace

Image ResizeImage(const Image& source, int width, int height, Resample mode) {
  Image out;
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * size_t(height));
  const auto at = [&](int64_t x, int64_t y) { return source.pixels[size_t(y) * source.width + size_t(x)]; };
  for (int y = 0; y < height; ++y) {
    const int64_t sy = SourcePosition(y, source.height, height);
    // On the last row y0 + 1 would lie outside the image; the clamp repeats the row, and fy is 0
    // there.
    const int64_t y0 = sy >> 16, y1 = std::min<int64_t>(y0 + 1, source.height - 1), fy = sy & (kOne - 1);
    for (int x = 0; x < width; ++x) {
      const int64_t sx = SourcePosition(x, source.width, width);
      const int64_t x0 = sx >> 16, x1 = std::min<int64_t>(x0 + 1, source.width - 1), fx = sx & (kOne - 1);
      uint32_t& texel = out.pixels[size_t(y) * width + x];
      // Rounds to the nearest texel, halves upward. Going from 4 texels to 2, positions 0.5 and
      // 2.5 pick texels 1 and 3, whereas HalveImage would keep 0 and 2.
      if (mode == Resample::kPoint)
        texel = at((sx + kOne / 2) >> 16, (sy + kOne / 2) >> 16);
      else
        texel = Blend4(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1), fx, fy);
    }
  }
  return out;
}

Image HalveImage(const Image& source, Resample mode) {
  Image out;
  // An odd side rounds down, so a width of 5 becomes 2 and the last column is not sampled.
  out.width = std::max(1, source.width / 2);
  out.height = std::max(1, source.height / 2);
  out.pixels.resize(size_t(out.width) * size_t(out.height));
  const auto at = [&](int x, int y) {
    // The clamp matters for a side of 1, where the second texel of the pair would fall outside:
    // the single row or column is then averaged with itself.
    return source.pixels[size_t(std::min(y, source.height - 1)) * source.width + size_t(std::min(x, source.width - 1))];
  };
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int sx = 2 * x, sy = 2 * y;
      out.pixels[size_t(y) * out.width + x] =
          mode == Resample::kPoint ? at(sx, sy)
                                   : Average4(at(sx, sy), at(sx + 1, sy), at(sx, sy + 1), at(sx + 1, sy + 1));
    }
  }
  return out;
}
