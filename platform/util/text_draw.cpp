// Blends glyph coverage into an R5G6B5 or 32-bit buffer. Runs every frame, so it works
// on the caller's memory only and allocates nothing.
#include <algorithm>
#include <cstdint>

#include "platform/util/text_glyphs.h"

namespace {

// Kept in 64 bits, so that pen positions and clip edges near the int limits can be added and
// subtracted without overflow.
struct Bounds {
  int64_t left, top, right, bottom;  // right and bottom exclusive
};

struct Ink {
  int r, g, b, alpha;  // 8 bits each
};

// Repeating the top bits in the low ones makes the range reach both ends: 0 stays 0, 16 becomes
// 132 and 31 becomes 255.
int Widen5(int v) { return (v << 3) | (v >> 2); }
int Widen6(int v) { return (v << 2) | (v >> 4); }
// Adding 127 rounds to nearest. Weight 255 returns exactly `src` and weight 0 exactly `dst`.
int Mix(int src, int dst, int weight) { return (src * weight + dst * (255 - weight) + 127) / 255; }

// Blends at 8 bits per channel and rounds back to 5-6-5 to nearest.
uint16_t BlendPixel(uint16_t dst, const Ink& ink, int weight) {
  const int r = Mix(ink.r, Widen5(dst >> 11), weight);
  const int g = Mix(ink.g, Widen6((dst >> 5) & 63), weight);
  const int b = Mix(ink.b, Widen5(dst & 31), weight);
  return static_cast<uint16_t>(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | (b * 31 + 127) / 255);
}

// 32-bit pixels blend at 8 bits and keep their alpha byte.
uint32_t BlendPixel(uint32_t dst, const Ink& ink, int weight) {
  const int r = Mix(ink.r, int(dst >> 16 & 0xFF), weight);
  const int g = Mix(ink.g, int(dst >> 8 & 0xFF), weight);
  const int b = Mix(ink.b, int(dst & 0xFF), weight);
  return (dst & 0xFF000000u) | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

template <class Pixel>
void DrawGlyph(const D3DXFont& font, const D3DXFont::Glyph& glyph, const BackBufferView& target, const Bounds& bounds,
               int64_t x0, int64_t y0, const Ink& ink, Pixel* targetPixels) {
  // The offset is checked first so that the subtraction cannot wrap. A glyph whose coverage would
  // run past the font's data is left out.
  if (glyph.offset > font.coverage.size() ||
      size_t(glyph.width) * size_t(glyph.height) > font.coverage.size() - glyph.offset)
    return;
  // The clip edges are moved into the glyph's own rows and columns: with y0 at -3 and a top of 0,
  // drawing starts at row 3. A glyph wholly outside gives an empty range.
  const int64_t rowBegin = std::max<int64_t>(0, bounds.top - y0);
  const int64_t rowEnd = std::min<int64_t>(glyph.height, bounds.bottom - y0);
  const int64_t colBegin = std::max<int64_t>(0, bounds.left - x0);
  const int64_t colEnd = std::min<int64_t>(glyph.width, bounds.right - x0);
  for (int64_t row = rowBegin; row < rowEnd; ++row) {
    const uint8_t* coverage = font.coverage.data() + glyph.offset + size_t(row) * size_t(glyph.width);
    // The pitch counts pixels, not bytes. x0 may be negative; colBegin brings the index back
    // inside the bounds.
    Pixel* pixels = targetPixels + (y0 + row) * target.pitch + x0;
    for (int64_t col = colBegin; col < colEnd; ++col) {
      // Coverage scaled by the ink's alpha: 128 and 128 give 64. A weight of 0 leaves the pixel
      // untouched.
      const int weight = (coverage[col] * ink.alpha + 127) / 255;
      if (weight > 0) pixels[col] = BlendPixel(pixels[col], ink, weight);
    }
  }
}

}  // namespace

void DrawGlyphText(const D3DXFont& font, const BackBufferView& target, D3DCOLOR color, const char* text,
                   const RECT& clip) {
  if (!text || (!target.pixels && !target.pixels32) || target.width <= 0 || target.height <= 0 ||
      target.pitch < target.width)
    return;
  const Bounds bounds{std::max<int64_t>(clip.Left, 0), std::max<int64_t>(clip.Top, 0),
                      std::min<int64_t>(clip.Right, target.width), std::min<int64_t>(clip.Bottom, target.height)};
  const Ink ink{int(color >> 16 & 0xFF), int(color >> 8 & 0xFF), int(color & 0xFF), int(color >> 24)};
  // A colour without alpha, such as 0x00FFFFFF, draws nothing.
  if (bounds.left >= bounds.right || bounds.top >= bounds.bottom || ink.alpha == 0) return;

  // The pen starts at the raw clip edge, not the one limited to the target, so text that begins
  // off screen is cut off rather than shifted into view.
  int64_t penX = clip.Left;
  int64_t baseline = int64_t(clip.Top) + font.ascender;
  for (const char* p = text; *p; ++p) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      penX = clip.Left;
      baseline += font.lineHeight;
      continue;
    }
    const D3DXFont::Glyph* glyph = font.Find(c);
    // A character without a glyph is skipped and takes up no width.
    if (!glyph) continue;
    // `top` is measured upward from the baseline, hence the subtraction.
    const int64_t x0 = penX + glyph->left, y0 = baseline - glyph->top;
    // The 16-bit buffer wins if both pointers are set.
    if (target.pixels)
      DrawGlyph(font, *glyph, target, bounds, x0, y0, ink, target.pixels);
    else
      DrawGlyph(font, *glyph, target, bounds, x0, y0, ink, target.pixels32);
    penX += glyph->advance;
  }
}
