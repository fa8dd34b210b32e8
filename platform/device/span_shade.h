// Shading the lanes of a span (internal), written once for four lanes
// (raster.cpp) and eight (raster_wide.cpp). Each lane does the same
// operations in the same order either way, so both give the same bits.
// Lanes outside `pass` compute harmless values and are never stored; only
// texel fetches are done lane by lane.
#pragma once

#include "platform/device/raster.h"

template <class F>
constexpr int kLanes = int(sizeof(F) / sizeof(float));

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

template <class I>
static I Gather(const uint32_t* texels, I index) {
  I texel;
  for (int k = 0; k < int(sizeof(I) / sizeof(int32_t)); ++k) texel[k] = int32_t(texels[index[k]]);
  return texel;
}

template <class F>
static void SamplePointLanes(const TextureView& tex, F u, F v, F texel[3]) {
  const IntOf<F> index = PointIndex(v, tex.fheight, tex.height) * tex.width + PointIndex(u, tex.fwidth, tex.width);
  const IntOf<F> c = Gather(tex.texels, index);
  for (int ch = 0; ch < 3; ++ch) texel[ch] = Channel(c, 16 - 8 * ch);
}

template <class F>
static void SampleLinearLanes(const TextureView& tex, F u, F v, F texel[3]) {
  using I = IntOf<F>;
  I x0, x1, y0, y1;
  F fx, fy;
  LinearAxis(u, tex.fwidth, tex.width, &x0, &x1, &fx);
  LinearAxis(v, tex.fheight, tex.height, &y0, &y1, &fy);
  const I row0 = y0 * tex.width, row1 = y1 * tex.width;
  const I a = Gather(tex.texels, row0 + x0), b = Gather(tex.texels, row0 + x1);
  const I c = Gather(tex.texels, row1 + x0), d = Gather(tex.texels, row1 + x1);
  for (int ch = 0; ch < 3; ++ch) {
    const int shift = 16 - 8 * ch;
    texel[ch] = Lerp(Lerp(Channel(a, shift), Channel(b, shift), fx), Lerp(Channel(c, shift), Channel(d, shift), fx), fy);
  }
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

// The 5-6-5 colours of the lanes; `pass` marks the lanes that will be kept.
template <ShadeMode kMode, class F>
static IntOf<F> ShadeLanes(const TriangleSetup& t, const RasterState& s, float yr, F xr, uint32_t pass) {
  const F w = 1.0f / ((t.q.p0 + t.q.py * yr) + t.q.px * xr);
  constexpr int kUsed = kMode == ShadeMode::kDiffuse ? kAttrU : kAttrCount;
  F a[kAttrCount];
  for (int i = 0; i < kUsed; ++i) a[i] = ((t.attr[i].p0 + t.attr[i].py * yr) + t.attr[i].px * xr) * w;
  if constexpr (kMode == ShadeMode::kDiffuse) {
    return To565(Round8(a[kAttrR]), Round8(a[kAttrG]), Round8(a[kAttrB]));
  } else {
    F texel[3] = {};
    if constexpr (kMode == ShadeMode::kPoint) SamplePointLanes(s.texture, a[kAttrU], a[kAttrV], texel);
    if constexpr (kMode == ShadeMode::kLinear) SampleLinearLanes(s.texture, a[kAttrU], a[kAttrV], texel);
    if constexpr (kMode == ShadeMode::kMinMag) SampleMixedLanes(t, s, pass, w, a[kAttrU], a[kAttrV], texel);
    return To565(Modulate(texel[0], a[kAttrR]), Modulate(texel[1], a[kAttrG]), Modulate(texel[2], a[kAttrB]));
  }
}

// Writes the lanes that pass; `depth` is null without a depth test.
template <class I>
static void StoreLanes(uint16_t* color, uint16_t* depth, uint32_t pass, I c, I z) {
  for (int k = 0; k < int(sizeof(I) / sizeof(int32_t)); ++k) {
    if (!((pass >> k) & 1u)) continue;
    color[k] = uint16_t(c[k]);
    if (depth) depth[k] = uint16_t(z[k]);
  }
}
