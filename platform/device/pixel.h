// Pixel stage: texture sampling, modulation and the reduction to 5-6-5
// (internal). Everything here is inline: the rasteriser's inner loop calls it
// once per pixel.
//
// Colours run 0..255 as floats until Round8() takes them to 8 bits; Pack565()
// then rounds each channel to nearest: c5 = (c8*31 + 127)/255, c6 = (c8*63 + 127)/255.
#pragma once

#include <cstdint>

#include "platform/device/d3d8.h"
#include "platform/device/lanes.h"

// (c8 * levels + 127) / 255 for c8 in 0..255 is (c8 * m + a) >> s with
// c8 * m + a below 2^16 (each constant checked against every c8 by the
// pixel tests): one 16-bit multiply where lanes have it, which leaves each
// 32-bit lane's zero high half zero, then an add and a shift.
template <class I>
static I MulSmall(I c8, int32_t m) {
#if defined(__SSE2__)
  if constexpr (sizeof(I) == 16) return I(_mm_mullo_epi16(__m128i(c8), _mm_set1_epi32(m)));
#endif
#if defined(__AVX2__)
  if constexpr (sizeof(I) == 32) return I(_mm256_mullo_epi16(__m256i(c8), _mm256_set1_epi32(m)));
#endif
  return c8 * m;
}
template <class I>
static I Scaled5(I c8) {  // the 5-bit level << 11, plus bits below
  return MulSmall(c8, 249) + 1014;
}
template <class I>
static I Scaled6(I c8) {  // the 6-bit level << 10, plus bits below
  return MulSmall(c8, 253) + 505;
}
template <class I>
static I To5(I c8) {
  return Scaled5(c8) >> 11;
}
template <class I>
static I To6(I c8) {
  return Scaled6(c8) >> 10;
}
template <class I>
static I To565(I r8, I g8, I b8) {
  return (To5(r8) << 11) | (To6(g8) << 5) | To5(b8);
}
static inline uint16_t Pack565(uint32_t r8, uint32_t g8, uint32_t b8) { return uint16_t(To565(r8, g8, b8)); }
static inline uint16_t ColorTo565(D3DCOLOR c) { return Pack565((c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu); }

// The helpers below take float or F4 and have no branches and no undefined
// conversions for any input, NaN included: a row of pixels computes every
// lane, covered or not.

// Clamps to 0..255; NaN becomes 0.
template <class F>
static F Clamp255(F c) {
  return MinOf(MaxOf(c, F{} + 0.0f), F{} + 255.0f);
}

// Rounds a 0..255 colour to 8 bits; out-of-range values clamp, NaN becomes 0.
template <class F>
static IntOf<F> Round8(F c) {
  return ToInt(Clamp255(c) + 0.5f);
}

// Depth 0..1 to the 16-bit buffer's 0..0xFFFF, rounded; NaN becomes 0.
template <class F>
static IntOf<F> DepthToUnorm(F z) {
  return ToInt(MinOf(MaxOf(z * 65535.0f + 0.5f, F{} + 0.0f), F{} + 65535.0f));
}

// Depth 0..1 to the 24-bit buffers' 0..2^24 - 1, rounded; NaN becomes 0.
constexpr uint32_t kDepth24Max = (1u << 24) - 1;
template <class F>
static IntOf<F> DepthToUnorm24(F z) {
  return ToInt(MinOf(MaxOf(z * 16777215.0f + 0.5f, F{} + 0.0f), F{} + 16777215.0f));
}

// Level 0 of a texture, checked once per draw.
struct TextureView {
  const uint32_t* texels = nullptr;  // A8R8G8B8, row-major
  int32_t width = 0, height = 0;     // width * height < 2^30
  float fwidth = 0.0f, fheight = 0.0f;
};

// False (and an empty view) when the texture has no usable top level.
bool MakeTextureView(const Direct3DBaseTexture8* texture, TextureView* out);

// The fraction of a coordinate, in [0, 1]: wrap addressing. 1 can come out
// only by rounding of a tiny negative value; callers allow for it. Huge or
// NaN coordinates give 0.
template <class F>
static F WrapFraction(F u) {
  u = KeepIf(Abs(u) < 8388608.0f, u);
  const F whole = ToFloat(ToInt(u));
  return u - (whole - KeepIf(whole > u, F{} + 1.0f));
}

// Texel index floor(u * size), wrapped.
template <class F>
static IntOf<F> PointIndex(F u, float fsize, int32_t size) {
  const IntOf<F> i = ToInt(WrapFraction(u) * fsize);
  return Select(i < size - 1, i, IntOf<F>{} + (size - 1));
}

// One axis of a bilinear footprint before wrapping: floor(u * size - 0.5)
// of u's fraction, in [-1, size - 1], and the weight of the texel after it.
template <class F>
static IntOf<F> LinearFloor(F u, float fsize, F* weight) {
  using I = IntOf<F>;
  const F p = WrapFraction(u) * fsize - 0.5f;  // in [-0.5, size - 0.5]
  const I i = ToInt(p) - KeepIf(p < 0.0f, I{} + 1);
  *weight = p - ToFloat(i);
  return i;
}

// The two texel indices around a LinearFloor index, wrapped.
template <class I>
static void WrapPair(I i, int32_t size, I* i0, I* i1) {
  *i0 = Select(i < 0, I{} + (size - 1), i);
  *i1 = KeepIf(i + 1 < size, i + 1);
}

// One axis of a bilinear footprint: the two texel indices around
// u * size - 0.5, wrapped, and the weight of the second.
template <class F>
static void LinearAxis(F u, float fsize, int32_t size, IntOf<F>* i0, IntOf<F>* i1, F* weight) {
  WrapPair(LinearFloor(u, fsize, weight), size, i0, i1);
}

static inline float Channel(uint32_t texel, int shift) { return float(int32_t((texel >> shift) & 0xFFu)); }
static inline F4 Channel(I4 texel, int shift) { return ToFloat((texel >> shift) & 0xFF); }
#if defined(MC_HAS_WIDE_LANES)
static inline F8 Channel(I8 texel, int shift) { return ToFloat((texel >> shift) & 0xFF); }
#endif

template <class F>
static F Lerp(F a, F b, F t) {
  return a + t * (b - a);
}

// Texture times diffuse, both 0..255. A texel channel is a blend of
// channels, within 0..255 and never NaN, so the product lies in 0 ..
// 255.00002 and rounds without Round8's clamp (the same values).
template <class F>
static IntOf<F> Modulate(F texel, F diffuse) {
  constexpr float kInv255 = 1.0f / 255.0f;
  return ToInt(texel * Clamp255(diffuse) * kInv255 + 0.5f);
}

static inline uint32_t SamplePoint(const TextureView& t, float u, float v) {
  const int32_t x = PointIndex(u, t.fwidth, t.width), y = PointIndex(v, t.fheight, t.height);
  return t.texels[y * t.width + x];
}

// Blends the 2x2 texels around (u, v); writes r, g, b in 0..255.
static inline void SampleBilinear(const TextureView& t, float u, float v, float rgb[3]) {
  int32_t x0, x1, y0, y1;
  float fx, fy;
  LinearAxis(u, t.fwidth, t.width, &x0, &x1, &fx);
  LinearAxis(v, t.fheight, t.height, &y0, &y1, &fy);
  const uint32_t* row0 = t.texels + y0 * t.width;
  const uint32_t* row1 = t.texels + y1 * t.width;
  const uint32_t a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
  for (int ch = 0; ch < 3; ++ch) {
    const int shift = 16 - 8 * ch;
    rgb[ch] = Lerp(Lerp(Channel(a, shift), Channel(b, shift), fx), Lerp(Channel(c, shift), Channel(d, shift), fx), fy);
  }
}
