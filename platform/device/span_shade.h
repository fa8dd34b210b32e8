// Span shading (internal): the raster stage after the walk (raster.h), written
// once over the lane type and built for four lanes (raster.cpp) and eight
// (raster_wide.cpp, AVX2). A span is a row of 8 pixels from a covered one
// (WalkTriangle): its depth is tested, its covered pixels shaded and
// stored, as one F8 or two F4; eight lanes also take 4 x 2 quads
// (WalkTriangleQuads, ShadeQuad). Each lane does the same operations in the
// same order either way, so both give the same bits. Lanes outside `pass`
// compute harmless values and are stored back as they were read; only
// texel fetches are done lane by lane.
//
//   RasteriseLanes<F4>(target, state, rect, setup);   // one triangle in one rect
#pragma once

#include <type_traits>

#include "platform/device/raster.h"

// True when the texture is magnified at this pixel: no axis of the pixel's
// footprint spans more than one texel.
static inline bool Magnified(const TriangleSetup& t, const TextureView& tex, float w, float u, float v) {
  const Plane& pu = t.attr[kAttrU];
  const Plane& pv = t.attr[kAttrV];
  const float dudx = (pu.px - u * t.q.px) * w * tex.fwidth, dvdx = (pv.px - v * t.q.px) * w * tex.fheight;
  const float dudy = (pu.py - u * t.q.py) * w * tex.fwidth, dvdy = (pv.py - v * t.q.py) * w * tex.fheight;
  const float ax = dudx * dudx + dvdx * dvdx, ay = dudy * dudy + dvdy * dvdy;
  return (ax > ay ? ax : ay) <= 1.0f;
}

// Indices are never negative: taken as unsigned, a lane's index needs no
// sign extension to address the texels (one instruction a texel less).
template <class I>
static I Gather(const uint32_t* texels, I index) {
  I texel;
  for (int k = 0; k < int(sizeof(I) / sizeof(int32_t)); ++k) texel[k] = int32_t(texels[uint32_t(index[k])]);
  return texel;
}

// Each lane's point-sampled texel index, wrapped; `Level` is a TextureView
// or a MipLevel (pixel_state.h).
template <class F, class Level>
static IntOf<F> PointLanes(const Level& l, F u, F v) {
  return PointIndex(v, l.fheight, l.height) * l.width + PointIndex(u, l.fwidth, l.width);
}

// The 2x2 texels around each lane's (u, v), wrapped: a b on the first row,
// c d on the second, with the weights of the second column and row.
template <class F>
struct TexelQuad {
  IntOf<F> a, b, c, d;
  F fx, fy;
  // One channel, blended: `channel` takes a texel to its value.
  template <class Channel>
  F Blend(Channel channel) const {
    return Lerp(Lerp(channel(a), channel(b), fx), Lerp(channel(c), channel(d), fx), fy);
  }
};

// Where every lane's footprint lies inside the texture (no wrap), the four
// texels are found from one index a lane: the next column and the next row
// are fixed offsets, which the loads take as addresses, with no index
// vectors to take apart. Either way gives the same texels.
template <class F, class Level>
static TexelQuad<F> QuadLanes(const Level& l, F u, F v) {
  using I = IntOf<F>;
  TexelQuad<F> q;
  const I x = LinearFloor(u, l.fwidth, &q.fx), y = LinearFloor(v, l.fheight, &q.fy);
  // A sign bit set where x is outside [0, width - 2] or y outside [0, height - 2].
  const I outside = (x | ((l.width - 2) - x)) | (y | ((l.height - 2) - y));
  if (MaskBits(outside < 0) == 0) {
    const I index = y * l.width + x;
    const uint32_t* below = l.texels + l.width;
    q.a = Gather(l.texels, index), q.b = Gather(l.texels + 1, index);
    q.c = Gather(below, index), q.d = Gather(below + 1, index);
    return q;
  }
  I x0, x1, y0, y1;
  WrapPair(x, l.width, &x0, &x1);
  WrapPair(y, l.height, &y0, &y1);
  const I row0 = y0 * l.width, row1 = y1 * l.width;
  q.a = Gather(l.texels, row0 + x0);
  q.b = Gather(l.texels, row0 + x1);
  q.c = Gather(l.texels, row1 + x0);
  q.d = Gather(l.texels, row1 + x1);
  return q;
}

template <class F>
static void SamplePointLanes(const TextureView& tex, F u, F v, F texel[3]) {
  const IntOf<F> c = Gather(tex.texels, PointLanes(tex, u, v));
  for (int ch = 0; ch < 3; ++ch) texel[ch] = Channel(c, 16 - 8 * ch);
}

template <class F>
static void SampleLinearLanes(const TextureView& tex, F u, F v, F texel[3]) {
  const TexelQuad<F> q = QuadLanes(tex, u, v);
  for (int ch = 0; ch < 3; ++ch) texel[ch] = q.Blend([&](IntOf<F> t) { return Channel(t, 16 - 8 * ch); });
}

// Mixed filters: each covered pixel picks its own by its footprint.
template <class F>
static void SampleMixedLanes(const TriangleSetup& t, const RasterState& s, uint32_t pass, F w, F u, F v, F texel[3]) {
  for (int k = 0; k < kLanes<F>; ++k) {
    if (!((pass >> k) & 1u)) continue;
    float rgb[3];
    if (Magnified(t, s.texture, w[k], u[k], v[k]) ? s.magnifyLinear : s.minifyLinear) {
      SampleBilinear(s.texture, u[k], v[k], rgb);
    } else {
      const uint32_t c = SamplePoint(s.texture, u[k], v[k]);
      for (int ch = 0; ch < 3; ++ch) rgb[ch] = Channel(c, 16 - 8 * ch);
    }
    for (int ch = 0; ch < 3; ++ch) texel[ch][k] = rgb[ch];
  }
}

// The colours of 5-6-5 or (k32) X8R8G8B8 targets.
template <bool k32, class I>
static I PackColour(I r8, I g8, I b8) {
  if constexpr (k32)
    return ((r8 << 16) | (g8 << 8) | b8) | int32_t(0xFF000000u);
  else
    return To565(r8, g8, b8);
}

// The packed colours of the lanes at (xr, yr) from the planes' reference
// point (yr one row's float or each lane's); `pass` marks the lanes kept.
template <ShadeMode kMode, bool k32, class F, class Y>
static IntOf<F> ShadeLanes(const TriangleSetup& t, const RasterState& s, Y yr, F xr, uint32_t pass) {
  const F w = 1.0f / ((t.q.p0 + t.q.py * yr) + t.q.px * xr);
  constexpr int kUsed = kMode == ShadeMode::kDiffuse ? kAttrU : kAttrBasic;
  F a[kAttrBasic];
  for (int i = 0; i < kUsed; ++i) a[i] = ((t.attr[i].p0 + t.attr[i].py * yr) + t.attr[i].px * xr) * w;
  if constexpr (kMode == ShadeMode::kDiffuse) {
    return PackColour<k32>(Round8(a[kAttrR]), Round8(a[kAttrG]), Round8(a[kAttrB]));
  } else {
    F texel[3] = {};
    if constexpr (kMode == ShadeMode::kPoint) SamplePointLanes(s.texture, a[kAttrU], a[kAttrV], texel);
    if constexpr (kMode == ShadeMode::kLinear) SampleLinearLanes(s.texture, a[kAttrU], a[kAttrV], texel);
    if constexpr (kMode == ShadeMode::kMinMag) SampleMixedLanes(t, s, pass, w, a[kAttrU], a[kAttrV], texel);
    return PackColour<k32>(Modulate(texel[0], a[kAttrR]), Modulate(texel[1], a[kAttrG]), Modulate(texel[2], a[kAttrB]));
  }
}

// All-ones in the lanes whose bit is set in `bits`.
template <class F>
static IntOf<F> LaneMask(uint32_t bits) {
  return ((IntOf<F>{} + int32_t(bits)) >> LaneTraits<F>::kIndex & 1) == 1;
}

// The buffers of a span: 5-6-5 colour with 16-bit depth, or (k32)
// X8R8G8B8 with 24-bit depth in 32-bit words.
template <bool k32>
struct SpanBuffers {
  using Pixel = std::conditional_t<k32, uint32_t, uint16_t>;
  static Pixel* Colour(const RasterTarget& rt) {
    if constexpr (k32)
      return rt.color32;
    else
      return rt.color;
  }
  static Pixel* Depth(const RasterTarget& rt) {
    if constexpr (k32)
      return rt.depth32;
    else
      return rt.depth;
  }
  template <class F>
  static IntOf<F> Load(const Pixel* p) {
    if constexpr (k32) {
      IntOf<F> v;
      __builtin_memcpy(&v, p, sizeof v);
      return v;
    } else {
#if defined(MC_HAS_WIDE_LANES)
      if constexpr (kLanes<F> == 8) return Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
#endif
      return LoadU16<F>(p);
    }
  }
  template <class F>
  static void Store(Pixel* p, IntOf<F> v) {
    if constexpr (k32) {
      __builtin_memcpy(p, &v, sizeof v);
    } else {
#if defined(MC_HAS_WIDE_LANES)
      if constexpr (kLanes<F> == 8) return _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Narrow(v));
#endif
      StoreU16<F>(p, v);
    }
  }
  // Writes v's lanes set in `lanes`, the others back as they were, in one
  // store: a branch per lane mispredicted at most spans of small triangles.
  // Eight 16-bit lanes are blended as they are stored, not widened back.
  template <class F>
  static void StoreLanes(Pixel* p, IntOf<F> v, uint32_t lanes) {
#if defined(MC_HAS_WIDE_LANES)
    if constexpr (!k32 && kLanes<F> == 8) {
      __m128i* at = reinterpret_cast<__m128i*>(p);
      return _mm_storeu_si128(at, _mm_blendv_epi8(_mm_loadu_si128(at), Narrow(v), Keep16(lanes)));
    }
#endif
    Store<F>(p, Select(LaneMask<F>(lanes), v, Load<F>(p)));
  }
#if defined(MC_HAS_WIDE_LANES)
  // All-ones in the 16-bit lanes whose bit is set in `lanes`.
  static __m128i Keep16(uint32_t lanes) {
    const __m128i bit = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(short(lanes)), bit), bit);
  }
  // StoreLanes for a 4 x 2 block (LoadQuad).
  static void StoreQuadLanes(Pixel* p, size_t pitch, I8 v, uint32_t lanes) {
    if constexpr (k32) {
      StoreQuad(p, pitch, Select(LaneMask<F8>(lanes), v, LoadQuad(p, pitch)));
    } else {
      __m128i* top = reinterpret_cast<__m128i*>(p);
      __m128i* bottom = reinterpret_cast<__m128i*>(p + pitch);
      const __m128i old = _mm_unpacklo_epi64(_mm_loadl_epi64(top), _mm_loadl_epi64(bottom));
      const __m128i out = _mm_blendv_epi8(old, Narrow(v), Keep16(lanes));
      _mm_storel_epi64(top, out);
      _mm_storel_epi64(bottom, _mm_unpackhi_epi64(out, out));
    }
  }
  // Eight lanes as a 4 x 2 block: four pixels at p, four at p + pitch.
  static I8 LoadQuad(const Pixel* p, size_t pitch) {
    if constexpr (k32) {
      I4 top, bottom;
      __builtin_memcpy(&top, p, sizeof top);
      __builtin_memcpy(&bottom, p + pitch, sizeof bottom);
      return __builtin_shufflevector(top, bottom, 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
      const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      return Widen(_mm_unpacklo_epi64(top, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch))));
    }
  }
  static void StoreQuad(Pixel* p, size_t pitch, I8 v) {
    if constexpr (k32) {
      const I4 top = __builtin_shufflevector(v, v, 0, 1, 2, 3), bottom = __builtin_shufflevector(v, v, 4, 5, 6, 7);
      __builtin_memcpy(p, &top, sizeof top);
      __builtin_memcpy(p + pitch, &bottom, sizeof bottom);
    } else {
      const __m128i narrow = Narrow(v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), narrow);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p + pitch), _mm_unpackhi_epi64(narrow, narrow));
    }
  }
  // 16-bit values to lanes and back, one instruction or two each way (the
  // generic conversions take the halves apart); lanes hold 0 .. 0xFFFF, so
  // packing with unsigned saturation keeps them.
  static I8 Widen(__m128i v) { return I8(_mm256_cvtepu16_epi32(v)); }
  static __m128i Narrow(I8 v) {
    return _mm_packus_epi32(_mm256_castsi256_si128(__m256i(v)), _mm256_extracti128_si256(__m256i(v), 1));
  }
#endif
  template <class F>
  static IntOf<F> Depth(F z) {
    if constexpr (k32)
      return DepthToUnorm24(z);
    else
      return DepthToUnorm(z);
  }
};

// Buffer rows are padded to a multiple of 8 pixels and spans keep to the
// 8-pixel blocks of the tile, so a span's 8 depths can be read whole;
// writes keep to the lanes that pass.
template <ShadeMode kMode, bool k32, class F>
static void ShadeSpan(const TriangleSetup& t, const RasterTarget& rt, const RasterState& s, int y, int x,
                      uint32_t mask) {
  using I = IntOf<F>;
  using B = SpanBuffers<k32>;
  typename B::Pixel* const colour = B::Colour(rt);
  typename B::Pixel* const depthBuffer = B::Depth(rt);
  constexpr int kL = kLanes<F>, kParts = kBlockSize / kL;
  constexpr uint32_t kAll = (1u << kL) - 1u;
  const float yr = float(y) - t.y0;
  const size_t at = size_t(y) * size_t(rt.pitch) + size_t(x);
  F xr[kParts];
  for (int h = 0; h < kParts; ++h) xr[h] = ToFloat(LaneTraits<F>::kIndex + (x + kL * h)) - t.x0;
  I depth[kParts] = {};
  uint32_t pass = mask;
  if (depthBuffer) {  // the early depth test
    const float zBase = t.z.p0 + t.z.py * yr;
    uint32_t nearer = 0;
    for (int h = 0; h < kParts; ++h) {
      depth[h] = B::Depth(zBase + t.z.px * xr[h]);
      nearer |= MaskBits(depth[h] <= B::template Load<F>(depthBuffer + at + kL * h)) << (kL * h);
    }
    if (!(pass &= nearer)) return;
  }
  for (int h = 0; h < kParts; ++h) {
    const uint32_t lanes = (pass >> (kL * h)) & kAll;
    if (!lanes) continue;
    const I color = ShadeLanes<kMode, k32>(t, s, yr, xr[h], lanes);
    typename B::Pixel* c = colour + at + kL * h;
    typename B::Pixel* z = depthBuffer ? depthBuffer + at + kL * h : nullptr;
    if (lanes == kAll) {
      B::template Store<F>(c, color);
      if (z) B::template Store<F>(z, depth[h]);
    } else {
      B::template StoreLanes<F>(c, color, lanes);
      if (z) B::template StoreLanes<F>(z, depth[h], lanes);
    }
  }
}

#if defined(MC_HAS_WIDE_LANES)
// A 4 x 2 block in eight lanes (WalkTriangleQuads): lanes 0-3 are pixels
// x .. x + 3 of row y, lanes 4-7 those of row y + 1. Each lane computes
// what ShadeSpan computes for its pixel, with the same operations.
template <ShadeMode kMode, bool k32>
static void ShadeQuad(const TriangleSetup& t, const RasterTarget& rt, const RasterState& s, int y, int x,
                      uint32_t mask) {
  using B = SpanBuffers<k32>;
  constexpr I8 kColumn = {0, 1, 2, 3, 0, 1, 2, 3}, kRow = {0, 0, 0, 0, 1, 1, 1, 1};
  typename B::Pixel* const colour = B::Colour(rt);
  typename B::Pixel* const depthBuffer = B::Depth(rt);
  const size_t pitch = size_t(rt.pitch), at = size_t(y) * pitch + size_t(x);
  const F8 yr = ToFloat(kRow + y) - t.y0, xr = ToFloat(kColumn + x) - t.x0;
  I8 depth = {};
  uint32_t pass = mask;
  if (depthBuffer) {
    depth = B::template Depth<F8>((t.z.p0 + t.z.py * yr) + t.z.px * xr);
    if (!(pass &= MaskBits(depth <= B::LoadQuad(depthBuffer + at, pitch)))) return;
  }
  const I8 color = ShadeLanes<kMode, k32>(t, s, yr, xr, pass);
  typename B::Pixel* c = colour + at;
  typename B::Pixel* z = depthBuffer ? depthBuffer + at : nullptr;
  if (pass == 0xFFu) {
    B::StoreQuad(c, pitch, color);
    if (z) B::StoreQuad(z, pitch, depth);
  } else {
    B::StoreQuadLanes(c, pitch, color, pass);
    if (z) B::StoreQuadLanes(z, pitch, depth, pass);
  }
}
#endif

// Eight lanes take small triangles' rows two at a time where they fit in
// four columns; four lanes already shade a row in halves.
template <ShadeMode kMode, bool k32, class F>
static void WalkMode(const RasterTarget& rt, const RasterState& s, const PixelRect& rect, const TriangleSetup& t) {
  const auto row = [&](int y, int x, uint32_t mask) { ShadeSpan<kMode, k32, F>(t, rt, s, y, x, mask); };
#if defined(MC_HAS_WIDE_LANES)
  if constexpr (kLanes<F> == 8) {
    WalkTriangleQuads(t, rect, row, [&](int y, int x, uint32_t mask) { ShadeQuad<kMode, k32>(t, rt, s, y, x, mask); });
    return;
  }
#endif
  WalkTriangle(t, rect, row);
}

// A target with a 32-bit colour buffer is X8R8G8B8 with 24-bit depth or none
// (PlainPixelPath lets no other 32-bit target onto these paths).
template <ShadeMode kMode, class F>
static void RasteriseMode(const RasterTarget& rt, const RasterState& s, const PixelRect& rect, const TriangleSetup& t) {
  if (rt.color32)
    WalkMode<kMode, true, F>(rt, s, rect, t);
  else
    WalkMode<kMode, false, F>(rt, s, rect, t);
}

// The full pipeline's driver (span_full.h, which every file that runs this
// one includes).
template <class F>
static void RasteriseFull(const RasterTarget& rt, const RasterState& s, const PixelRect& rect, const TriangleSetup& t,
                          const ExtraPlanes& extra);

// `extra` is needed by the full pipeline only (ShadeMode::kFull).
template <class F>
static void RasteriseLanes(const RasterTarget& rt, const RasterState& s, const PixelRect& rect, const TriangleSetup& t,
                           const ExtraPlanes* extra) {
  switch (s.mode) {
    case ShadeMode::kFull:
      if (extra) RasteriseFull<F>(rt, s, rect, t, *extra);
      break;
    case ShadeMode::kDiffuse: RasteriseMode<ShadeMode::kDiffuse, F>(rt, s, rect, t); break;
    case ShadeMode::kPoint: RasteriseMode<ShadeMode::kPoint, F>(rt, s, rect, t); break;
    case ShadeMode::kLinear: RasteriseMode<ShadeMode::kLinear, F>(rt, s, rect, t); break;
    case ShadeMode::kMinMag: RasteriseMode<ShadeMode::kMinMag, F>(rt, s, rect, t); break;
  }
}
