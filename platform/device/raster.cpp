// Rasterisation: setup, culling, fill rule, early depth test and shading.

#include "platform/device/raster.h"

#include <utility>

#include "platform/device/span_shade.h"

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

RasterState MakeRasterState(DWORD cullMode, const Direct3DBaseTexture8* texture, DWORD magFilter, DWORD minFilter) {
  RasterState s{};
  s.cullMode = cullMode;
  s.wide = WideRasterAvailable();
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
// lanes (span_shade.h); raster_wide.cpp shades it as one vector of 8 where
// the processor has AVX2.

namespace {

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

}  // namespace

// Checked here, in a file built for the baseline processor, never in the
// AVX2 file itself.
bool WideRasterAvailable() {
#if defined(MC_WIDE_RASTER)
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

void DrawTriangle(const RasterTarget& target, const RasterState& state, const PixelRect& rect, const ScreenVertex& v0,
                  const ScreenVertex& v1, const ScreenVertex& v2) {
  TriangleSetup t;
  if (SetupTriangle(v0, v1, v2, state.cullMode, &t)) RasteriseTriangle(target, state, rect, t);
}

void RasteriseTriangle(const RasterTarget& target, const RasterState& state, const PixelRect& rect,
                       const TriangleSetup& t) {
#if defined(MC_WIDE_RASTER)
  if (state.wide) return RasteriseWide(target, state, rect, t);
#endif
  switch (state.mode) {
    case ShadeMode::kDiffuse: Rasterise<ShadeMode::kDiffuse>(t, target, state, rect); break;
    case ShadeMode::kPoint: Rasterise<ShadeMode::kPoint>(t, target, state, rect); break;
    case ShadeMode::kLinear: Rasterise<ShadeMode::kLinear>(t, target, state, rect); break;
    case ShadeMode::kMinMag: Rasterise<ShadeMode::kMinMag>(t, target, state, rect); break;
  }
}
