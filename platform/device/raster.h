// Rasterisation (internal): triangle setup, culling, the fill rule, the
// walk over covered pixels, the depth test and perspective-correct interpolation.
//
//   RasterState rs = MakeRasterState(...);            // once per draw
//   DrawTriangle(target, rs, rect, v0, v1, v2);      // per screen triangle
// or, to set a triangle up once and draw it tile by tile:
//   if (SetupTriangle(v0, v1, v2, rs.cullMode, &t)) RasteriseTriangle(target, rs, tile, t);
//
// A pixel's coverage, depth and colour depend only on its position and the
// triangle, never on the order pixels are visited or on `rect`, so the
// screen can be split into tiles drawn independently. Tiles drawn at the
// same time should be multiples of 8 pixels wide: a span reads 8 pixels
// within the 8-pixel blocks of `rect` and may write them back whole, the
// pixels outside `rect` or not covered with the values it read.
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
// The edges and planes of SetupTriangle for a triangle found to have area,
// face the camera and cover a pixel centre (TriangleFront, setup_lanes.h):
// `v0, v1, v2` clockwise on screen, its bounds already in `out`.
void SetupCovering(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2, TriangleSetup* out,
                   ExtraPlanes* extra = nullptr);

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

// --- Traversal ---------------------------------------------------------------
//
// A triangle is walked region by region, kRegionSize x kRegionSize pixels
// of `rect` (a tile is one region): first the coverage masks of the
// region's rows, with the edges' values in 32 bits, then the spans those
// masks give, each starting at a covered pixel. A span is a row of eight
// pixels; with quads, two rows whose covered pixels lie within four
// columns are one 4 x 2 quad instead, in which small triangles fill more
// of eight lanes. Triangles of at most 8 x 8 pixels skip the masks.

constexpr int kBlockSize = 8;    // pixels in a span; buffer rows are padded to a multiple of it
constexpr int kRegionSize = 32;  // a multiple of kBlockSize; masks hold a region's row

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
// Bit k set when lane k is negative: SSE2's mask instruction reads the sign
// bits; without it, the lanes are compared first.
static inline uint32_t SignBits(I4 v) {
#if defined(__SSE2__)
  return MaskBits(v);
#else
  return MaskBits(v < 0);
#endif
}
// The pixels outside some edge: those where a value has its sign bit.
static inline uint32_t OutsideAny(const EdgeHalves r[3]) {
  return SignBits(r[0].low | r[1].low | r[2].low) | SignBits(r[0].high | r[1].high | r[2].high) << 4;
}
#if defined(MC_HAS_WIDE_LANES)
static inline void SetEdgeRow(I8* r, int32_t row, int32_t step) { *r = row + LaneTraits<F8>::kIndex * step; }
static inline void StepEdgeRow(I8* r, int32_t step) { *r += step; }
static inline uint32_t OutsideAny(const I8 r[3]) { return MaskBits(r[0] | r[1] | r[2]); }  // the sign bits
#endif

// Columns x .. x + 8 * windows - 1 and rows y .. y + rows - 1 of a region,
// at most kRegionSize of each.
struct RegionBounds {
  int x, y, windows, rows;
};

// CoverRegion for edges too long for 32 bits, pixel by pixel.
static bool CoverRegion64(const TriangleSetup& t, const RegionBounds& r, uint32_t columns, uint32_t* masks) {
  uint32_t any = 0;
  for (int j = 0; j < r.rows; ++j) {
    uint32_t mask = 0;
    for (int i = 0; i < kBlockSize * r.windows; ++i) {
      bool inside = true;
      for (const EdgeFunction& e : t.edges) inside = inside && e.a * (r.x + i) + e.b * (r.y + j) + e.c >= 0;
      mask |= uint32_t(inside) << i;
    }
    masks[j] = mask & columns;
    any |= masks[j];
  }
  return any != 0;
}

// The coverage masks of a region's rows: bit i of masks[j] is pixel
// (x + i, y + j), kept to `columns`; false when they are all empty. The
// edges of a triangle less than kRegionSize pixels across have values of
// at most (|a| + |b|) * 3 * kRegionSize near it, well within 32 bits. Those
// of larger ones are bounded over the region once, in 64 bits: the region
// wholly inside an edge, it is left out; wholly outside one, nothing is
// covered. An edge that crosses the region has values of at most
// (|a| + |b|) * kRegionSize there, below 2^30 for any triangle within the
// guard band (|a| + |b| <= 2^25); beyond that the region is covered in 64
// bits.
static inline bool CoverRegion(const TriangleSetup& t, bool shortEdges, const RegionBounds& r, uint32_t columns,
                               uint32_t* masks) {
  constexpr int64_t kLimit = int64_t(1) << 30;
  EdgeRow row[3];
  int32_t across[3], down[3];
  const int64_t width = kBlockSize * r.windows - 1, height = r.rows - 1;
  for (int k = 0; k < 3; ++k) {
    const EdgeFunction& e = t.edges[k];
    const int64_t origin = e.a * r.x + e.b * r.y + e.c;
    bool inside = false;
    if (!shortEdges) {
      const int64_t lo = origin + (e.a < 0 ? e.a : 0) * width + (e.b < 0 ? e.b : 0) * height;
      const int64_t hi = origin + (e.a > 0 ? e.a : 0) * width + (e.b > 0 ? e.b : 0) * height;
      if (hi < 0) return false;
      inside = lo >= 0;
      if (!inside && (lo < -kLimit || hi >= kLimit)) return CoverRegion64(t, r, columns, masks);
    }
    SetEdgeRow(&row[k], inside ? 0 : int32_t(origin), inside ? 0 : int32_t(e.a));
    across[k] = inside ? 0 : int32_t(e.a * kBlockSize);
    down[k] = inside ? 0 : int32_t(e.b);
  }
  uint32_t any = 0;
  for (int j = 0; j < r.rows; ++j) {
    EdgeRow window[3] = {row[0], row[1], row[2]};
    uint32_t outside = OutsideAny(window);
    for (int w = 1; w < r.windows; ++w) {
      for (int k = 0; k < 3; ++k) StepEdgeRow(&window[k], across[k]);
      outside |= OutsideAny(window) << (kBlockSize * w);
    }
    masks[j] = ~outside & columns;
    any |= masks[j];
    for (int k = 0; k < 3; ++k) StepEdgeRow(&row[k], down[k]);
  }
  return any != 0;
}

// The spans of row y's mask m (bit i: pixel x + i), each from its first
// covered pixel, or from `last` past it (the region's last start).
template <class RowFn>
static inline void SpansOfRow(int x, int y, int last, uint32_t m, RowFn& row) {
  while (m) {
    const int first = __builtin_ctz(m), s = first < last ? first : last;
    row(y, x + s, (m >> s) & 0xFFu);
    m &= ~(0xFFu << s);
  }
}

// Rows y and y + 1 (masks m0, m1): one quad where both rows' pixels lie
// within four columns, else each row's spans.
template <class RowFn, class QuadFn>
static inline void SpansOfPair(int x, int y, int last, uint32_t m0, uint32_t m1, RowFn& row, QuadFn& quad) {
  constexpr int kQuadWidth = kBlockSize / 2;
  const uint32_t both = m0 | m1;
  if (!both) return;
  const int first = __builtin_ctz(both), q = first < last + kQuadWidth ? first : last + kQuadWidth;
  if (m0 && m1 && (both >> q) < 16u) return quad(y, x + q, (m0 >> q) | (m1 >> q) << kQuadWidth);
  SpansOfRow(x, y, last, m0, row);
  SpansOfRow(x, y + 1, last, m1, row);
}

// A triangle of at most 8 x 8 pixels, xa..xb by ya..yb of them in `rect`,
// in one window of eight columns from xa (or left of it, to stay within
// the 8-pixel blocks of `rect`): its rows straight from the edges, without
// the regions' masks, which cost such triangles more than their spans.
template <class RowFn, class QuadFn>
static void WalkSmallTriangle(const TriangleSetup& t, const PixelRect& rect, int xa, int ya, int xb, int yb, RowFn& row,
                              QuadFn& quad) {
  const int xEnd = (rect.x1 + kBlockSize - 1) & ~(kBlockSize - 1);
  const int x = xa < xEnd - kBlockSize ? xa : xEnd - kBlockSize;
  EdgeRow edge[3];
  int32_t down[3];
  for (int k = 0; k < 3; ++k) {
    const EdgeFunction& e = t.edges[k];
    SetEdgeRow(&edge[k], int32_t(e.a * x + e.b * ya + e.c), int32_t(e.a));
    down[k] = int32_t(e.b);
  }
  const uint32_t columns = ((2u << (xb - x)) - 1u) & ~((1u << (xa - x)) - 1u);
  const auto next = [&] {
    const uint32_t mask = columns & ~OutsideAny(edge);
    for (int k = 0; k < 3; ++k) StepEdgeRow(&edge[k], down[k]);
    return mask;
  };
  const int last = xEnd - kBlockSize - x;
  int y = ya;
  for (; y < yb; y += 2) {
    const uint32_t m0 = next();
    SpansOfPair(x, y, last, m0, next(), row, quad);
  }
  if (y == yb) SpansOfRow(x, y, last, next(), row);
}

// Calls row(y, x, mask) for rows of eight pixels that hold the triangle's
// covered pixels inside `rect`: bit k of mask is pixel (x + k, y). With
// kQuads, some go to quad(y, x, mask) as 4 x 2 quads instead: bit k of
// mask is pixel (x + k, y) and bit k + 4 pixel (x + k, y + 1). Each covered
// pixel is passed once; rows and quads start at any column but keep to the
// 8-pixel blocks that `rect` touches, and quads to its rows.
template <bool kQuads, class RowFn, class QuadFn>
static void WalkTriangleIn(const TriangleSetup& t, const PixelRect& rect, RowFn&& row, QuadFn&& quad) {
  const int xa = t.minX > rect.x0 ? t.minX : rect.x0;
  const int ya = t.minY > rect.y0 ? t.minY : rect.y0;
  const int xb = t.maxX < rect.x1 - 1 ? t.maxX : rect.x1 - 1;
  const int yb = t.maxY < rect.y1 - 1 ? t.maxY : rect.y1 - 1;
  if (xa > xb || ya > yb) return;
  if constexpr (kQuads) {
    if (t.maxX - t.minX < kBlockSize && t.maxY - t.minY < kBlockSize)
      return WalkSmallTriangle(t, rect, xa, ya, xb, yb, row, quad);
  }
  const bool shortEdges = t.maxX - t.minX < kRegionSize && t.maxY - t.minY < kRegionSize;
  const int left = rect.x0 & ~(kBlockSize - 1), right = (rect.x1 + kBlockSize - 1) & ~(kBlockSize - 1);
  for (int ry = ya - ((ya - rect.y0) & (kRegionSize - 1)); ry <= yb; ry += kRegionSize) {
    const int y0 = ya > ry ? ya : ry, y1 = yb < ry + kRegionSize - 1 ? yb : ry + kRegionSize - 1;
    for (int rx = xa - ((xa - left) & (kRegionSize - 1)); rx <= xb; rx += kRegionSize) {
      // Spans start from x, the region's first covered column or left of
      // it, and end by `end`.
      const int end = rx + kRegionSize < right ? rx + kRegionSize : right;
      const int x0 = xa > rx ? xa : rx, x1 = xb < end - 1 ? xb : end - 1;
      const int x = x0 < end - kBlockSize ? x0 : end - kBlockSize;
      const RegionBounds r{x, y0, (x1 - x) / kBlockSize + 1, y1 - y0 + 1};
      const uint32_t columns = (~0u >> (31 - (x1 - x))) & (~0u << (x0 - x));
      uint32_t masks[kRegionSize];
      if (!CoverRegion(t, shortEdges, r, columns, masks)) continue;
      const int last = end - kBlockSize - x;
      int j = 0;
      if constexpr (kQuads)
        for (; j + 1 < r.rows; j += 2) SpansOfPair(x, y0 + j, last, masks[j], masks[j + 1], row, quad);
      for (; j < r.rows; ++j) SpansOfRow(x, y0 + j, last, masks[j], row);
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
