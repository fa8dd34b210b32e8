// Rasterisation: setup, culling and the fill rule; the spans are shaded by
// span_shade.h, in four lanes here or eight in raster_wide.cpp.

#include "platform/device/raster.h"

#include <atomic>
#include <utility>

#include "platform/device/span_full.h"
#include "platform/simd/simd.h"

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

// Both gradients in the lanes of one vector: one division instead of two,
// each lane the same operations as written out, so the same bits.
typedef double D2 __attribute__((vector_size(16)));

Plane MakePlane(const PlaneBasis& b, double p0, double p1, double p2) {
  const double d1 = p1 - p0, d2 = p2 - p0;
  const D2 g = (D2{d1, d2} * D2{b.y2, b.x1} - D2{d2, d1} * D2{b.y1, b.x2}) / b.det;
  return {float(p0), float(g[0]), float(g[1])};
}

// Whether a triangle covers a pixel centre, tested where its bounds span at
// most 4 x 4 pixels (larger ones are taken to): most of a dense model's
// triangles are that small, and about half of those fall between the
// centres. Dropped here, they cost no planes, no binning and no walk. The
// edges' values within such bounds are a few thousand at most: int32 lanes.
bool CoversPixel(const TriangleSetup& t) {
  const int w = t.maxX - t.minX, h = t.maxY - t.minY;
  if (w >= 4 || h >= 4) return true;
  I4 row[3];
  int32_t stepY[3];
  for (int k = 0; k < 3; ++k) {
    const EdgeFunction& e = t.edges[k];
    const int32_t origin = int32_t(e.a * t.minX + e.b * t.minY + e.c), a = int32_t(e.a);
    row[k] = origin + I4{0, a, 2 * a, 3 * a};
    stepY[k] = int32_t(e.b);
  }
  const I4 columns = kLaneIndex <= w;
  I4 inside = {};
  for (int y = 0; y <= h; ++y) {
    inside |= ((row[0] | row[1] | row[2]) >= 0) & columns;
    for (int k = 0; k < 3; ++k) row[k] += stepY[k];
  }
  return MaskBits(inside) != 0;
}

int CeilPixel(int32_t f) { return int((int64_t(f) + kSubpixelScale - 1) >> kSubpixelBits); }
int FloorPixel(int32_t f) { return int(f >> kSubpixelBits); }

void SetupPlanes(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, TriangleSetup* t,
                 ExtraPlanes* extra) {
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
  // The plain paths' planes in a loop of fixed length, which the compiler
  // unrolls; the extra planes only when asked for.
  const auto attrPlane = [&](int i) {
    return MakePlane(b, double(v0.attr[i]) * v0.q, double(v1.attr[i]) * v1.q, double(v2.attr[i]) * v2.q);
  };
  for (int i = 0; i < kAttrBasic; ++i) t->attr[i] = attrPlane(i);
  if (extra)
    for (int i = kAttrBasic; i < kAttrCount; ++i) extra->attr[i - kAttrBasic] = attrPlane(i);
}

}  // namespace

bool SetupTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, DWORD cullMode,
                   TriangleSetup* t, ExtraPlanes* extra) {
  const ScreenVertex* v[3] = {&a, &b, &c};
  // Positive when clockwise on a y-down screen.
  const int64_t area =
      (int64_t(b.fx) - a.fx) * (int64_t(c.fy) - a.fy) - (int64_t(c.fx) - a.fx) * (int64_t(b.fy) - a.fy);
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
  if (!CoversPixel(*t)) return false;
  SetupPlanes(*v[0], *v[1], *v[2], t, extra);
  return true;
}

void SetupCovering(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, TriangleSetup* t,
                   ExtraPlanes* extra) {
  t->edges[0] = MakeEdge(v0, v1);
  t->edges[1] = MakeEdge(v1, v2);
  t->edges[2] = MakeEdge(v2, v0);
  SetupPlanes(v0, v1, v2, t, extra);
}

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

RasterState MakeFullRasterState(DWORD cullMode, const PixelState& pixel) {
  RasterState s{};
  s.cullMode = cullMode;
  s.wide = WideLanesAvailable();
  s.mode = ShadeMode::kFull;
  s.pixel = pixel;
  return s;
}

void DrawTriangle(const RasterTarget& target, const RasterState& state, const PixelRect& rect, const ScreenVertex& v0,
                  const ScreenVertex& v1, const ScreenVertex& v2) {
  TriangleSetup t;
  ExtraPlanes extra;
  if (SetupTriangle(v0, v1, v2, state.cullMode, &t, &extra)) RasteriseTriangle(target, state, rect, t, &extra);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<uint64_t> countedPixels{0}, countedLanes{0};

// The walk the raster takes for `state`, its vectors counted.
void CountTriangle(const RasterState& state, const PixelRect& rect, const TriangleSetup& t) {
  const int lanes = state.wide ? 8 : 4;
  uint64_t pixels = 0, vectors = 0;
  const auto row = [&](int, int, uint32_t mask) {
    pixels += uint64_t(__builtin_popcount(mask));
    vectors += lanes == 8 ? 1 : uint64_t((mask & 0x0Fu) != 0) + uint64_t((mask & 0xF0u) != 0);
  };
  const auto quad = [&](int, int, uint32_t mask) {
    pixels += uint64_t(__builtin_popcount(mask));
    vectors += 1;
  };
  if (state.wide && state.mode != ShadeMode::kFull)
    WalkTriangleQuads(t, rect, row, quad);
  else
    WalkTriangle(t, rect, row);
  countedPixels.fetch_add(pixels, std::memory_order_relaxed);
  countedLanes.fetch_add(vectors * uint64_t(lanes), std::memory_order_relaxed);
}

}  // namespace

void CountLanes(bool on) {
  countedPixels = 0;
  countedLanes = 0;
  counting = on;
}

LaneCount CountedLanes() { return {countedPixels.load(), countedLanes.load()}; }

void RasteriseTriangle(const RasterTarget& target, const RasterState& state, const PixelRect& rect,
                       const TriangleSetup& t, const ExtraPlanes* extra) {
  if (counting.load(std::memory_order_relaxed)) CountTriangle(state, rect, t);
#if defined(MC_WIDE_LANES)
  if (state.wide) return RasteriseWide(target, state, rect, t, extra);
#endif
  RasteriseLanes<F4>(target, state, rect, t, extra);
}
