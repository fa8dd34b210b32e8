// Point and wireframe fill: outlines as thin triangles.
#include "platform/device/fill.h"

#include <cstdlib>

#include "platform/device/raster.h"

namespace {

constexpr int32_t kHalfPixel = kSubpixelScale / 2;

// Only fx and fy change; every other field is copied, so a shifted corner keeps the attributes of
// the vertex it came from.
ScreenVertex Moved(const ScreenVertex& v, int32_t dx, int32_t dy) {
  ScreenVertex m = v;
  m.fx += dx;
  m.fy += dy;
  return m;
}

struct Sink {
  bool full;
  const TileGrid& grid;
  TriangleChunk* chunk;
};

// Splits the quad along its a-c diagonal. Culling is off because the corners' winding follows the
// edge's direction: an x-major edge running right gives a clockwise quad, one running left a
// counter-clockwise one.
void AddQuad(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d,
             const Sink& out) {
  out.chunk->SetUpAndAdd(a, b, c, D3DCULL_NONE, out.full, out.grid);
  out.chunk->SetUpAndAdd(a, c, d, D3DCULL_NONE, out.full, out.grid);
}

void AddEdge(const ScreenVertex& a, const ScreenVertex& b, const Sink& out) {
  // Widened before subtracting, since the difference of two int32 coordinates can overflow int32.
  const int64_t dx = int64_t(b.fx) - a.fx, dy = int64_t(b.fy) - a.fy;
  if (dx == 0 && dy == 0) return;
  // A tie counts as x-major, so an exact diagonal is widened vertically.
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int32_t ox = xMajor ? 0 : kHalfPixel, oy = xMajor ? kHalfPixel : 0;
  AddQuad(Moved(a, -ox, -oy), Moved(b, -ox, -oy), Moved(b, ox, oy), Moved(a, ox, oy), out);
}

void AddPoint(const ScreenVertex& v, const Sink& out) {
  AddQuad(Moved(v, -kHalfPixel, -kHalfPixel), Moved(v, kHalfPixel, -kHalfPixel), Moved(v, kHalfPixel, kHalfPixel),
          Moved(v, -kHalfPixel, kHalfPixel), out);
}

}  // namespace

bool PolygonFaces(const ScreenVertex* p, int count, DWORD cullMode) {
  int64_t area = 0;  // twice the signed area; positive when clockwise on a y-down screen
  for (int i = 0; i < count; ++i) {
    const ScreenVertex& a = p[i];
    const ScreenVertex& b = p[i + 1 == count ? 0 : i + 1];
    area += int64_t(a.fx) * b.fy - int64_t(b.fx) * a.fy;
  }
  if (area == 0) return false;
  // For example, (0,0), (4,0), (0,4) sums to 16, clockwise, so only D3DCULL_CW rejects it.
  return area > 0 ? cullMode != D3DCULL_CW : cullMode != D3DCULL_CCW;
}

void AddOutline(const ScreenVertex* p, int count, DWORD fillMode, bool full, const TileGrid& grid,
                TriangleChunk* chunk) {
  const Sink out{full, grid, chunk};
  for (int i = 0; i < count; ++i) {
    if (fillMode == D3DFILL_POINT)
      AddPoint(p[i], out);
    else
      AddEdge(p[i], p[i + 1 == count ? 0 : i + 1], out);
  }
}
