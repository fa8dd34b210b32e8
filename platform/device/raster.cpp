// Rasterisation: setup, culling, fill rule, early depth test and shading.

// The eight-lane helpers are instantiated without the avx2 target and
// inlined into the flattened AVX2 shader; no eight-lane value ever crosses
// a call between the two, so the warning about their calling convention
// does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "platform/device/raster.h"

#include <utility>

namespace {

// Top-left rule for a clockwise triangle on a y-down screen: the top edge
// runs exactly horizontally to the right, left edges run upwards. Pixel
// centres exactly on any other edge belong to the neighbouring triangle.
EdgeFunction MakeEdge(const ScreenVertex& from, const ScreenVertex& to) {
  const int64_t dx = int64_t(to.fx) - from.fx, dy = int64_t(to.fy) - from.fy;
  EdgeFunction e;
  e.a = -dy * kSubpixelScale;
  e.b = dx * kSubpixelScale;
  e.c = dy * from.fx - dx * from.fy;
  const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
  if (!topLeft) e.c -= 1;
  return e;
}

// Gradients of a value given at the three vertices, in pixel units.
struct PlaneBasis {
  double x1, y1, x2, y2, det;
};

Plane MakePlane(const PlaneBasis& b, double p0, double p1, double p2) {
  const double d1 = p1 - p0, d2 = p2 - p0;
  return {float(p0), float((d1 * b.y2 - d2 * b.y1) / b.det), float((d2 * b.x1 - d1 * b.x2) / b.det)};
}

int CeilPixel(int32_t f) { return int((int64_t(f) + kSubpixelScale - 1) >> kSubpixelBits); }
int FloorPixel(int32_t f) { return int(f >> kSubpixelBits); }

void SetupPlanes(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, TriangleSetup* t) {
  constexpr double kToPixel = 1.0 / kSubpixelScale;
  PlaneBasis b;
  b.x1 = double(int64_t(v1.fx) - v0.fx) * kToPixel;
  b.y1 = double(int64_t(v1.fy) - v0.fy) * kToPixel;
  b.x2 = double(int64_t(v2.fx) - v0.fx) * kToPixel;
  b.y2 = double(int64_t(v2.fy) - v0.fy) * kToPixel;
  b.det = b.x1 * b.y2 - b.x2 * b.y1;
  t->x0 = float(v0.fx) * float(1.0 / kSubpixelScale);
  t->y0 = float(v0.fy) * float(1.0 / kSubpixelScale);
  t->z = MakePlane(b, v0.z, v1.z, v2.z);
  t->q = MakePlane(b, v0.q, v1.q, v2.q);
  for (int i = 0; i < kAttrCount; ++i)
    t->attr[i] = MakePlane(b, double(v0.attr[i]) * v0.q, double(v1.attr[i]) * v1.q, double(v2.attr[i]) * v2.q);
}

}  // namespace

bool SetupTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, DWORD cullMode,
                   TriangleSetup* t) {
  const ScreenVertex* v[3] = {&a, &b, &c};
  // Positive when clockwise on a y-down screen.
  const int64_t area = (int64_t(b.fx) - a.fx) * (int64_t(c.fy) - a.fy) - (int64_t(c.fx) - a.fx) * (int64_t(b.fy) - a.fy);
  if (area == 0) return false;
  if (area > 0 ? cullMode == D3DCULL_CW : cullMode == D3DCULL_CCW) return false;
  if (area < 0) std::swap(v[1], v[2]);

  int32_t minFx = v[0]->fx, maxFx = v[0]->fx, minFy = v[0]->fy, maxFy = v[0]->fy;
  for (int k = 1; k < 3; ++k) {
    minFx = v[k]->fx < minFx ? v[k]->fx : minFx;
    maxFx = v[k]->fx > maxFx ? v[k]->fx : maxFx;
    minFy = v[k]->fy < minFy ? v[k]->fy : minFy;
    maxFy = v[k]->fy > maxFy ? v[k]->fy : maxFy;
  }
  t->minX = CeilPixel(minFx);
  t->maxX = FloorPixel(maxFx);
  t->minY = CeilPixel(minFy);
  t->maxY = FloorPixel(maxFy);
  if (t->minX > t->maxX || t->minY > t->maxY) return false;

  for (int k = 0; k < 3; ++k) t->edges[k] = MakeEdge(*v[k], *v[(k + 1) % 3]);
  SetupPlanes(*v[0], *v[1], *v[2], t);
  return true;
}

namespace {
bool WideLanesAvailable();
}  // namespace

RasterState MakeRasterState(DWORD cullMode, const Direct3DBaseTexture8* texture, DWORD magFilter, DWORD minFilter) {
  RasterState s{};
  s.cullMode = cullMode;
  s.wide = WideLanesAvailable();
  // Anything finer than point (linear, anisotropic, cubic) samples bilinearly.
  s.magnifyLinear = magFilter >= D3DTEXF_LINEAR;
  s.minifyLinear = minFilter >= D3DTEXF_LINEAR;
  if (!MakeTextureView(texture, &s.texture))
    s.mode = ShadeMode::kDiffuse;
  else if (s.magnifyLinear != s.minifyLinear)
    s.mode = ShadeMode::kMinMag;
  else
    s.mode = s.magnifyLinear ? ShadeMode::kLinear : ShadeMode::kPoint;
  return s;
}

// --- Shading ----------------------------------------------------------------
//
// A span is one row of up to 8 pixels of a block, shaded as two quads of 4
// lanes (F4), or as one vector of 8 lanes (F8) where the processor has AVX2
// (lanes.h). Each lane does the same operations in the same order either
// way, so both give the same bits. Lanes outside the mask compute harmless
// values and are never stored. Only texel fetches are done lane by lane.

namespace {

template <class F>
constexpr int kLanes = int(sizeof(F) / sizeof(float));

// True when the texture is magnified at this pixel: no axis of the pixel's
// footprint spans more than one texel.
bool Magnified(const TriangleSetup& t, const TextureView& tex, float w, float u, float v) {
  const Plane& pu = t.attr[kAttrU];
  const Plane& pv = t.attr[kAttrV];
  const float dudx = (pu.px - u * t.q.px) * w * tex.fwidth, dvdx = (pv.px - v * t.q.px) * w * tex.fheight;
  const float dudy = (pu.py - u * t.q.py) * w * tex.fwidth, dvdy = (pv.py - v * t.q.py) * w * tex.fheight;
  const float ax = dudx * dudx + dvdx * dvdx, ay = dudy * dudy + dvdy * dvdy;
  return (ax > ay ? ax : ay) <= 1.0f;
}

template <class I>
I Gather(const uint32_t* texels, I index) {
  I texel;
  for (int k = 0; k < int(sizeof(I) / sizeof(int32_t)); ++k) texel[k] = int32_t(texels[index[k]]);
  return texel;
}

template <class F>
void SamplePointLanes(const TextureView& tex, F u, F v, F texel[3]) {
  const IntOf<F> index = PointIndex(v, tex.fheight, tex.height) * tex.width + PointIndex(u, tex.fwidth, tex.width);
  const IntOf<F> c = Gather(tex.texels, index);
  for (int ch = 0; ch < 3; ++ch) texel[ch] = Channel(c, 16 - 8 * ch);
}

template <class F>
void SampleLinearLanes(const TextureView& tex, F u, F v, F texel[3]) {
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
void SampleMixedLanes(const TriangleSetup& t, const RasterState& s, uint32_t pass, F w, F u, F v, F texel[3]) {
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
IntOf<F> ShadeLanes(const TriangleSetup& t, const RasterState& s, float yr, F xr, uint32_t pass) {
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
void StoreLanes(uint16_t* color, uint16_t* depth, uint32_t pass, I c, I z) {
  for (int k = 0; k < int(sizeof(I) / sizeof(int32_t)); ++k) {
    if (!((pass >> k) & 1u)) continue;
    color[k] = uint16_t(c[k]);
    if (depth) depth[k] = uint16_t(z[k]);
  }
}

// Early depth test of the row; returns the lanes that pass.
uint32_t DepthTest(const TriangleSetup& t, const uint16_t* stored, float yr, const F4 xr[2], uint32_t mask,
                   I4 depth[2]) {
  const float zBase = t.z.p0 + t.z.py * yr;
  uint32_t nearer = 0;
  for (int h = 0; h < 2; ++h) {
    depth[h] = DepthToUnorm(zBase + t.z.px * xr[h]);
    nearer |= MaskBits(depth[h] <= Load4(stored + 4 * h)) << (4 * h);
  }
  return mask & nearer;
}

// Buffer rows are padded to a multiple of 8 pixels, so the depth row of a
// block can be read whole; writes keep to the lanes that pass.
template <ShadeMode kMode>
void ShadeSpan(const TriangleSetup& t, const RasterTarget& rt, const RasterState& s, int y, int x, uint32_t mask) {
  const float yr = float(y) - t.y0;
  const size_t at = size_t(y) * size_t(rt.pitch) + size_t(x);
  const F4 xr[2] = {ToFloat(kLaneIndex + x) - t.x0, ToFloat(kLaneIndex + (x + 4)) - t.x0};
  I4 depth[2] = {};
  uint32_t pass = mask;
  if (rt.depth && !(pass = DepthTest(t, rt.depth + at, yr, xr, mask, depth))) return;
  for (int h = 0; h < 2; ++h) {
    const uint32_t lanes = (pass >> (4 * h)) & 15u;
    if (!lanes) continue;
    const I4 color = ShadeLanes<kMode>(t, s, yr, xr[h], lanes);
    uint16_t* c = rt.color + at + 4 * h;
    uint16_t* z = rt.depth ? rt.depth + at + 4 * h : nullptr;
    if (lanes == 15u) {
      Store4(c, color);
      if (z) Store4(z, depth[h]);
    } else {
      StoreLanes(c, z, lanes, color, depth[h]);
    }
  }
}

template <ShadeMode kMode>
void Rasterise(const TriangleSetup& t, const RasterTarget& rt, const RasterState& s, const PixelRect& rect) {
  WalkTriangle(t, rect, [&](int y, int x, uint32_t mask) { ShadeSpan<kMode>(t, rt, s, y, x, mask); });
}

#if defined(MC_HAS_WIDE_LANES)
// The whole span in one F8. Flattened, so that every helper it calls is
// inlined and compiled for AVX2 with it.
template <ShadeMode kMode>
__attribute__((target("avx2"), flatten)) void RasteriseWide(const TriangleSetup& t, const RasterTarget& rt,
                                                             const RasterState& s, const PixelRect& rect) {
  WalkTriangle(t, rect, [&](int y, int x, uint32_t mask) {
    const float yr = float(y) - t.y0;
    const size_t at = size_t(y) * size_t(rt.pitch) + size_t(x);
    const F8 xr = ToFloat(kLaneIndex8 + x) - t.x0;
    I8 depth = {};
    uint32_t pass = mask;
    if (rt.depth) {
      depth = DepthToUnorm((t.z.p0 + t.z.py * yr) + t.z.px * xr);
      if (!(pass &= MaskBits(depth <= Load8(rt.depth + at)))) return;
    }
    const I8 color = ShadeLanes<kMode>(t, s, yr, xr, pass);
    uint16_t* z = rt.depth ? rt.depth + at : nullptr;
    if (pass == 0xFFu) {
      Store8(rt.color + at, color);
      if (z) Store8(z, depth);
    } else {
      StoreLanes(rt.color + at, z, pass, color, depth);
    }
  });
}

bool WideLanesAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#else
bool WideLanesAvailable() { return false; }
#endif

}  // namespace

void DrawTriangle(const RasterTarget& target, const RasterState& state, const PixelRect& rect, const ScreenVertex& v0,
                  const ScreenVertex& v1, const ScreenVertex& v2) {
  TriangleSetup t;
  if (SetupTriangle(v0, v1, v2, state.cullMode, &t)) RasteriseTriangle(target, state, rect, t);
}

void RasteriseTriangle(const RasterTarget& target, const RasterState& state, const PixelRect& rect,
                       const TriangleSetup& t) {
#if defined(MC_HAS_WIDE_LANES)
  if (state.wide) {
    switch (state.mode) {
      case ShadeMode::kDiffuse: RasteriseWide<ShadeMode::kDiffuse>(t, target, state, rect); break;
      case ShadeMode::kPoint: RasteriseWide<ShadeMode::kPoint>(t, target, state, rect); break;
      case ShadeMode::kLinear: RasteriseWide<ShadeMode::kLinear>(t, target, state, rect); break;
      case ShadeMode::kMinMag: RasteriseWide<ShadeMode::kMinMag>(t, target, state, rect); break;
    }
    return;
  }
#endif
  switch (state.mode) {
    case ShadeMode::kDiffuse: Rasterise<ShadeMode::kDiffuse>(t, target, state, rect); break;
    case ShadeMode::kPoint: Rasterise<ShadeMode::kPoint>(t, target, state, rect); break;
    case ShadeMode::kLinear: Rasterise<ShadeMode::kLinear>(t, target, state, rect); break;
    case ShadeMode::kMinMag: Rasterise<ShadeMode::kMinMag>(t, target, state, rect); break;
  }
}
