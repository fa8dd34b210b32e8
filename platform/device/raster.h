// Rasterisation (internal): triangle setup, culling, the fill rule, block
// traversal, the depth test and perspective-correct interpolation.
//
//   RasterState rs = MakeRasterState(...);            // once per draw
//   DrawTriangle(target, rs, rect, v0, v1, v2);      // per screen triangle
// or, to set a triangle up once and draw it tile by tile:
//   if (SetupTriangle(v0, v1, v2, rs.cullMode, &t)) RasteriseTriangle(target, rs, tile, t);
//
// A pixel's coverage, depth and colour depend only on its position and the
// triangle, never on the order pixels are visited or on `rect`, so the
// screen can be split into tiles drawn independently. Tiles drawn at the
// same time should be multiples of 8 pixels wide: a span reads its whole
// 8-pixel block row and may write it back whole, the pixels outside `rect`
// or not covered with the values it read.
#pragma once

#include <cstdint>

#include "platform/device/lanes.h"
#include "platform/device/pipeline.h"
#include "platform/device/pixel.h"
#include "platform/device/pixel_state.h"

// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct PixelRect {
  int x0, y0, x1, y1;
};

struct RasterTarget {
  uint16_t* color;           // R5G6B5
  uint16_t* depth;           // null when there is no depth test
  int width, height, pitch;  // pitch in pixels, shared by both buffers
  // 32-bit buffers, which only the full pipeline (ShadeMode::kFull) draws
  // into; `color` or `depth` is null where one of these is used.
  uint32_t* color32 = nullptr;  // X8R8G8B8 or A8R8G8B8
  uint32_t* depth32 = nullptr;  // 24 bits of depth in the low bits
};

// E(i, j) = a*i + b*j + c at pixel centre (i, j); the pixel is inside an
// edge when E >= 0. The fill rule is folded into c.
struct EdgeFunction {
  int64_t a, b, c;
};

// Value = p0 + px * (i - x0) + py * (j - y0).
struct Plane {
  float p0, px, py;
};

struct TriangleSetup {
  EdgeFunction edges[3];
  int minX, minY, maxX, maxY;  // inclusive pixel bounds of the triangle
  float x0, y0;                // reference point of the planes
  Plane z;                     // depth z/w, linear in screen space
  Plane q;                     // 1/w
  Plane attr[kAttrBasic];      // attribute / w: the plain paths' attributes
};

// The planes of the attributes past kAttrBasic, which only the full pipeline
// reads; kept apart so that the plain paths' triangles stay small.
struct ExtraPlanes {
  Plane attr[kAttrCount - kAttrBasic];
};

// The plane of attribute `i` of a full-pipeline triangle.
static inline const Plane& PlaneOf(const TriangleSetup& t, const ExtraPlanes& e, int i) {
  return i < kAttrBasic ? t.attr[i] : e.attr[i - kAttrBasic];
}

// Orders the vertices clockwise on screen and builds edges and planes, the
// extra planes too when `extra` is given. False when the triangle is culled
// by `cullMode`, has no area, or covers no pixel centre.
bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, DWORD cullMode,
                   TriangleSetup* out, ExtraPlanes* extra = nullptr);

// The plain paths: diffuse colour, optionally modulated by one wrapped
// texture, written over 5-6-5 with the less-or-equal depth test. kFull is
// the whole fixed-function pixel pipeline (pixel_state.h).
enum class ShadeMode { kDiffuse, kPoint, kLinear, kMinMag, kFull };

struct RasterState {
  DWORD cullMode;
  ShadeMode mode;
  TextureView texture;
  bool magnifyLinear;  // kMinMag only: which filter each case uses
  bool minifyLinear;
  bool wide;         // spans as eight lanes (AVX2): WideLanesAvailable(), same bits either way
  PixelState pixel;  // kFull only
};

RasterState MakeRasterState(DWORD cullMode, const Direct3DBaseTexture8* texture, DWORD magFilter, DWORD minFilter);
// The full pipeline with `pixel` (its samplers already filled in).
RasterState MakeFullRasterState(DWORD cullMode, const PixelState& pixel);
// Whether a mode reads the extra planes: setup must build them.
inline bool ReadsExtraPlanes(ShadeMode mode) { return mode == ShadeMode::kFull; }

void DrawTriangle(const RasterTarget& target, const RasterState& state, const PixelRect& rect, const ScreenVertex& v0,
                  const ScreenVertex& v1, const ScreenVertex& v2);
// The pixels of a triangle already set up, inside `rect`.
void RasteriseTriangle(const RasterTarget& target, const RasterState& state, const PixelRect& rect,
                       const TriangleSetup& t, const ExtraPlanes* extra = nullptr);
// The eight-lane raster (raster_wide.cpp): only where WideLanesAvailable()
// (platform/simd), which MakeRasterState puts in `wide`.
void RasteriseWide(const RasterTarget& target, const RasterState& state, const PixelRect& rect, const TriangleSetup& t,
                   const ExtraPlanes* extra);

// Lane use, for the benchmarks: while counting is on, every triangle drawn
// adds the pixels it covers (before the depth test) and the lanes shaded
// for them. Off by default; on, it walks each triangle twice.
struct LaneCount {
  uint64_t pixels = 0, lanes = 0;
};
void CountLanes(bool on);  // on: from zero
LaneCount CountedLanes();

// --- Block traversal -------------------------------------------------------

constexpr int kBlockSize = 8;

// An edge's values at eight pixels of a row: two four-lane halves, or one
// eight-lane vector in the file built for AVX2 (the same masks either way).
struct EdgeHalves {
  I4 low, high;
};
#if defined(MC_HAS_WIDE_LANES)
using EdgeRow = I8;
#else
using EdgeRow = EdgeHalves;
#endif

static inline void SetEdgeRow(EdgeHalves* r, int32_t row, int32_t step) {
  r->low = row + kLaneIndex * step;
  r->high = row + (kLaneIndex + 4) * step;
}
static inline void StepEdgeRow(EdgeHalves* r, int32_t step) {
  r->low += step;
  r->high += step;
}
static inline uint32_t InsideAll(const EdgeHalves r[3]) {
  return MaskBits((r[0].low | r[1].low | r[2].low) >= 0) | MaskBits((r[0].high | r[1].high | r[2].high) >= 0) << 4;
}
#if defined(MC_HAS_WIDE_LANES)
static inline void SetEdgeRow(I8* r, int32_t row, int32_t step) { *r = row + LaneTraits<F8>::kIndex * step; }
static inline void StepEdgeRow(I8* r, int32_t step) { *r += step; }
static inline uint32_t InsideAll(const I8 r[3]) { return MaskBits((r[0] | r[1] | r[2]) >= 0); }
#endif

// The edges of a triangle as seen from one 8x8 block.
template <class Row>
struct BlockEdgesOf {
  bool outside;  // wholly outside one edge: nothing to draw
  bool crossed;  // some edge runs through the block: test pixels
  // Values of the crossing edges at the first row's pixels 0..7, and their
  // step to the next row; zero for edges the block is inside. They stay
  // below 7 (|a| + |b|) < 2^29 in magnitude: no overflow.
  Row row[3];
  int32_t stepY[3];
};
using BlockEdges = BlockEdgesOf<EdgeRow>;

static inline BlockEdges ClassifyBlock(const TriangleSetup& t, const int64_t lo[3], const int64_t hi[3], int bx, int by,
                                       int firstRow) {
  BlockEdges b{};
  for (int k = 0; k < 3; ++k) {
    const EdgeFunction& e = t.edges[k];
    const int64_t origin = e.a * bx + e.b * by + e.c;
    if (origin + hi[k] < 0) {
      b.outside = true;
      return b;
    }
    if (origin + lo[k] >= 0) continue;
    b.crossed = true;
    SetEdgeRow(&b.row[k], int32_t(origin + e.b * (firstRow - by)), int32_t(e.a));
    b.stepY[k] = int32_t(e.b);
  }
  return b;
}

// Pixels of the current row inside all three edges; then moves to the next row.
static inline uint32_t RowCoverage(BlockEdges& b) {
  const uint32_t mask = InsideAll(b.row);
  for (int k = 0; k < 3; ++k) StepEdgeRow(&b.row[k], b.stepY[k]);
  return mask;
}

// Rows y and y + 1 of eight pixels (m0, m1) as one quad where they hold
// covered pixels within four columns, else as rows.
template <class RowFn, class QuadFn>
static inline void RowPair(int y, int x, uint32_t m0, uint32_t m1, RowFn& row, QuadFn& quad) {
  const uint32_t both = m0 | m1;
  const int offset = both ? __builtin_ctz(both) < 4 ? __builtin_ctz(both) : 4 : 0;
  if (m0 && m1 && (both >> offset) < 16u) return quad(y, x + offset, (m0 >> offset) | (m1 >> offset) << 4);
  if (m0) row(y, x, m0);
  if (m1) row(y + 1, x, m1);
}

// A triangle of at most 8 x 8 pixels, xa..xb by ya..yb of them in `rect`:
// one window of eight columns from xa (or left of it, to stay in the
// 8-pixel blocks of `rect`), wherever the 8 x 8 blocks' grid would cut it.
// Its edges are short, so their values in the window fit in 32 bits.
template <class RowFn, class QuadFn>
static void WalkSmallTriangle(const TriangleSetup& t, const PixelRect& rect, int xa, int ya, int xb, int yb, RowFn& row,
                              QuadFn& quad) {
  const int xEnd = (rect.x1 + kBlockSize - 1) & ~(kBlockSize - 1);
  const int x = xa < xEnd - kBlockSize ? xa : xEnd - kBlockSize;
  BlockEdges edges{};
  for (int k = 0; k < 3; ++k) {
    const EdgeFunction& e = t.edges[k];
    SetEdgeRow(&edges.row[k], int32_t(e.a * x + e.b * ya + e.c), int32_t(e.a));
    edges.stepY[k] = int32_t(e.b);
  }
  const uint32_t columns = ((2u << (xb - x)) - 1u) & ~((1u << (xa - x)) - 1u);
  int y = ya;
  for (; y < yb; y += 2) {
    const uint32_t m0 = columns & RowCoverage(edges);
    RowPair(y, x, m0, columns & RowCoverage(edges), row, quad);
  }
  if (y == yb) {
    const uint32_t mask = columns & RowCoverage(edges);
    if (mask) row(y, x, mask);
  }
}

// Calls row(y, x, mask) for each row of each 8x8 block (blocks aligned to
// multiples of 8) that holds covered pixels inside `rect`: bit k of mask is
// pixel (x + k, y). Blocks wholly outside an edge are skipped; where no
// edge crosses a block its pixels are taken without per-pixel tests.
//
// With kQuads, two rows whose covered pixels lie within four columns go to
// quad(y, x, mask) instead, as one 4 x 2 block: bit k of mask is pixel
// (x + k, y) and bit k + 4 pixel (x + k, y + 1). Small triangles cover few
// pixels of a row and few rows: in quads eight lanes hold more covered
// pixels than in rows. A triangle of at most 8 x 8 pixels is then walked in
// one window of eight columns (WalkSmallTriangle), so rows and quads start
// at any column; every row and quad still lies within the 8-pixel blocks
// that `rect` touches, and quads within its rows.
template <bool kQuads, class RowFn, class QuadFn>
static void WalkTriangleIn(const TriangleSetup& t, const PixelRect& rect, RowFn&& row, QuadFn&& quad) {
  const int xa = t.minX > rect.x0 ? t.minX : rect.x0;
  const int ya = t.minY > rect.y0 ? t.minY : rect.y0;
  const int xb = t.maxX < rect.x1 - 1 ? t.maxX : rect.x1 - 1;
  const int yb = t.maxY < rect.y1 - 1 ? t.maxY : rect.y1 - 1;
  if (xa > xb || ya > yb) return;
  constexpr int kLast = kBlockSize - 1;
  int64_t lo[3], hi[3];  // the smallest and largest step from a block's origin
  for (int k = 0; k < 3; ++k) {
    const int64_t a = t.edges[k].a, b = t.edges[k].b;
    lo[k] = (a < 0 ? a : 0) * kLast + (b < 0 ? b : 0) * kLast;
    hi[k] = (a > 0 ? a : 0) * kLast + (b > 0 ? b : 0) * kLast;
  }
  if constexpr (kQuads) {
    if (t.maxX - t.minX <= kLast && t.maxY - t.minY <= kLast)
      return WalkSmallTriangle(t, rect, xa, ya, xb, yb, row, quad);
  }
  for (int by = ya & ~kLast; by <= yb; by += kBlockSize) {
    const int firstRow = by > ya ? by : ya, lastRow = by + kLast < yb ? by + kLast : yb;
    for (int bx = xa & ~kLast; bx <= xb; bx += kBlockSize) {
      BlockEdges edges = ClassifyBlock(t, lo, hi, bx, by, firstRow);
      if (edges.outside) continue;
      const int first = (bx > xa ? bx : xa) - bx, last = (bx + kLast < xb ? bx + kLast : xb) - bx;
      const uint32_t columns = ((2u << last) - 1u) & ~((1u << first) - 1u);
      if (kQuads && edges.crossed) {
        int y = firstRow;
        for (; y < lastRow; y += 2) {
          const uint32_t m0 = columns & RowCoverage(edges);
          RowPair(y, bx, m0, columns & RowCoverage(edges), row, quad);
        }
        if (y == lastRow) {
          const uint32_t mask = columns & RowCoverage(edges);
          if (mask) row(y, bx, mask);
        }
      } else {  // a block inside the triangle: its rows are whole but where the bounds cut them
        for (int y = firstRow; y <= lastRow; ++y) {
          const uint32_t mask = edges.crossed ? columns & RowCoverage(edges) : columns;
          if (mask) row(y, bx, mask);
        }
      }
    }
  }
}

// Rows only.
template <class RowFn>
static void WalkTriangle(const TriangleSetup& t, const PixelRect& rect, RowFn&& row) {
  WalkTriangleIn<false>(t, rect, row, [](int, int, uint32_t) {});
}

// Rows, and 4 x 2 quads where they hold the pixels of two rows in one.
template <class RowFn, class QuadFn>
static void WalkTriangleQuads(const TriangleSetup& t, const PixelRect& rect, RowFn&& row, QuadFn&& quad) {
  WalkTriangleIn<true>(t, rect, row, quad);
}
