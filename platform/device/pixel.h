// Pixel stage: texture sampling, modulation and the reduction to 5-6-5
// (internal). Everything here is inline: the rasteriser's inner loop calls it
// once per pixel.
//
// Colours run 0..255 as floats until Round8() takes them to 8 bits; Pack565()
// then rounds each channel to nearest: c5 = (c8*31 + 127)/255, c6 = (c8*63 + 127)/255.
#pragma once

#include <cstdint>

#include "platform/device/d3d8.h"

inline uint32_t To5(uint32_t c8) { return (c8 * 31u + 127u) / 255u; }
inline uint32_t To6(uint32_t c8) { return (c8 * 63u + 127u) / 255u; }
inline uint16_t Pack565(uint32_t r8, uint32_t g8, uint32_t b8) {
  return uint16_t((To5(r8) << 11) | (To6(g8) << 5) | To5(b8));
}
inline uint16_t ColorTo565(D3DCOLOR c) { return Pack565((c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu); }

// Rounds a 0..255 colour to 8 bits; out-of-range values clamp, NaN becomes 0.
inline uint32_t Round8(float c) {
  c = c > 0.0f ? c : 0.0f;
  c = c < 255.0f ? c : 255.0f;
  return uint32_t(c + 0.5f);
}

// Depth 0..1 to the 16-bit buffer's 0..0xFFFF, rounded; NaN becomes 0.
inline uint32_t DepthToUnorm(float z) {
  float d = z * 65535.0f + 0.5f;
  d = d > 0.0f ? d : 0.0f;
  d = d < 65535.0f ? d : 65535.0f;
  return uint32_t(d);
}

// Level 0 of a texture, checked once per draw.
struct TextureView {
  const uint32_t* texels = nullptr;  // A8R8G8B8, row-major
  int width = 0, height = 0;
  float fwidth = 0.0f, fheight = 0.0f;
};

// False (and an empty view) when the texture has no usable top level.
bool MakeTextureView(const Direct3DBaseTexture8* texture, TextureView* out);

// The fraction of a coordinate, in [0, 1]: wrap addressing. 1 can come out
// only by rounding of a tiny negative value; callers allow for it. Huge or
// NaN coordinates give 0.
inline float WrapFraction(float u) {
  if (!(u > -8388608.0f && u < 8388608.0f)) return 0.0f;
  float whole = float(int32_t(u));
  if (whole > u) whole -= 1.0f;
  return u - whole;
}

// Texel floor(u * width), wrapped.
inline uint32_t SamplePoint(const TextureView& t, float u, float v) {
  int x = int(WrapFraction(u) * t.fwidth);
  int y = int(WrapFraction(v) * t.fheight);
  x = x < t.width ? x : t.width - 1;
  y = y < t.height ? y : t.height - 1;
  return t.texels[size_t(y) * size_t(t.width) + size_t(x)];
}

// One axis of a bilinear footprint: the two texel indices around
// u * size - 0.5, wrapped, and the weight of the second.
inline void LinearAxis(float u, float fsize, int size, int* i0, int* i1, float* weight) {
  const float p = WrapFraction(u) * fsize - 0.5f;  // in [-0.5, size - 0.5]
  int i = p < 0.0f ? -1 : int(p);
  *weight = p - float(i);
  if (i < 0) i = size - 1;
  *i0 = i;
  *i1 = i + 1 == size ? 0 : i + 1;
}

inline float Channel(uint32_t texel, int shift) { return float((texel >> shift) & 0xFFu); }

// Blends the 2x2 texels around (u, v); writes r, g, b in 0..255.
inline void SampleBilinear(const TextureView& t, float u, float v, float rgb[3]) {
  int x0, x1, y0, y1;
  float fx, fy;
  LinearAxis(u, t.fwidth, t.width, &x0, &x1, &fx);
  LinearAxis(v, t.fheight, t.height, &y0, &y1, &fy);
  const uint32_t* row0 = t.texels + size_t(y0) * size_t(t.width);
  const uint32_t* row1 = t.texels + size_t(y1) * size_t(t.width);
  const uint32_t a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
  for (int ch = 0; ch < 3; ++ch) {
    const int shift = 16 - 8 * ch;
    const float top = Channel(a, shift) + fx * (Channel(b, shift) - Channel(a, shift));
    const float bottom = Channel(c, shift) + fx * (Channel(d, shift) - Channel(c, shift));
    rgb[ch] = top + fy * (bottom - top);
  }
}

// Texture times diffuse, both 0..255.
inline uint32_t Modulate(float texel, float diffuse) {
  constexpr float kInv255 = 1.0f / 255.0f;
  diffuse = diffuse > 0.0f ? (diffuse < 255.0f ? diffuse : 255.0f) : 0.0f;
  return Round8(texel * diffuse * kInv255);
}
