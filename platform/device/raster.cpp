// Rasterisation: setup, culling, fill rule, early depth test and shading.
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

RasterState MakeRasterState(DWORD cullMode, const Direct3DBaseTexture8* texture, DWORD magFilter, DWORD minFilter) {
  RasterState s{};
  s.cullMode = cullMode;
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

namespace {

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

template <ShadeMode kMode>
uint16_t ShadePixel(const TriangleSetup& t, const RasterState& s, float w, const float* base, float xr) {
  const float r = (base[kAttrR] + t.attr[kAttrR].px * xr) * w;
  const float g = (base[kAttrG] + t.attr[kAttrG].px * xr) * w;
  const float b = (base[kAttrB] + t.attr[kAttrB].px * xr) * w;
  if constexpr (kMode == ShadeMode::kDiffuse) {
    return Pack565(Round8(r), Round8(g), Round8(b));
  } else {
    const float u = (base[kAttrU] + t.attr[kAttrU].px * xr) * w;
    const float v = (base[kAttrV] + t.attr[kAttrV].px * xr) * w;
    bool linear = kMode == ShadeMode::kLinear;
    if constexpr (kMode == ShadeMode::kMinMag)
      linear = Magnified(t, s.texture, w, u, v) ? s.magnifyLinear : s.minifyLinear;
    float texel[3];
    if (linear) {
      SampleBilinear(s.texture, u, v, texel);
    } else {
      const uint32_t c = SamplePoint(s.texture, u, v);
      texel[0] = Channel(c, 16);
      texel[1] = Channel(c, 8);
      texel[2] = Channel(c, 0);
    }
    return Pack565(Modulate(texel[0], r), Modulate(texel[1], g), Modulate(texel[2], b));
  }
}

// One row of up to 8 pixels: depth first for all of them, then shading for
// those that pass. Buffer rows are padded to a multiple of 8 pixels, so the
// depth row can be read whole; writes keep to the mask.
template <ShadeMode kMode>
void ShadeSpan(const TriangleSetup& t, const RasterTarget& rt, const RasterState& s, int y, int x, uint32_t mask) {
  const float yr = float(y) - t.y0;
  const size_t at = size_t(y) * size_t(rt.pitch) + size_t(x);
  float xr[kBlockSize];
  for (int k = 0; k < kBlockSize; ++k) xr[k] = float(x + k) - t.x0;

  uint32_t depth[kBlockSize];
  uint32_t pass = mask;
  if (rt.depth) {
    const uint16_t* stored = rt.depth + at;
    const float zBase = t.z.p0 + t.z.py * yr;
    uint32_t nearer = 0;
    for (int k = 0; k < kBlockSize; ++k) {
      depth[k] = DepthToUnorm(zBase + t.z.px * xr[k]);
      nearer |= uint32_t(depth[k] <= stored[k]) << k;
    }
    pass &= nearer;
    if (!pass) return;
  }

  const float qBase = t.q.p0 + t.q.py * yr;
  float base[kAttrCount];
  constexpr int kUsed = kMode == ShadeMode::kDiffuse ? kAttrU : kAttrCount;
  for (int i = 0; i < kUsed; ++i) base[i] = t.attr[i].p0 + t.attr[i].py * yr;
  uint16_t* color = rt.color + at;
  for (int k = 0; k < kBlockSize; ++k) {
    if (!((pass >> k) & 1u)) continue;
    const float w = 1.0f / (qBase + t.q.px * xr[k]);
    color[k] = ShadePixel<kMode>(t, s, w, base, xr[k]);
    if (rt.depth) rt.depth[at + k] = uint16_t(depth[k]);
  }
}

template <ShadeMode kMode>
void Rasterise(const TriangleSetup& t, const RasterTarget& rt, const RasterState& s, const PixelRect& rect) {
  WalkTriangle(t, rect, [&](int y, int x, uint32_t mask) { ShadeSpan<kMode>(t, rt, s, y, x, mask); });
}

}  // namespace

void DrawTriangle(const RasterTarget& target, const RasterState& state, const PixelRect& rect, const ScreenVertex& v0,
                  const ScreenVertex& v1, const ScreenVertex& v2) {
  TriangleSetup t;
  if (!SetupTriangle(v0, v1, v2, state.cullMode, &t)) return;
  switch (state.mode) {
    case ShadeMode::kDiffuse: Rasterise<ShadeMode::kDiffuse>(t, target, state, rect); break;
    case ShadeMode::kPoint: Rasterise<ShadeMode::kPoint>(t, target, state, rect); break;
    case ShadeMode::kLinear: Rasterise<ShadeMode::kLinear>(t, target, state, rect); break;
    case ShadeMode::kMinMag: Rasterise<ShadeMode::kMinMag>(t, target, state, rect); break;
  }
}
