// The first steps of triangle setup (area, culling, pixel bounds) for four
// triangles at once (internal). Most triangles of a dense model stop there:
// about half face away and a third of the rest fall between pixel rows or
// columns. Taken in lanes, their decisions cost no branch each; only the
// survivors go on to SetupCovering's edges and planes, one at a time.
//
// The decisions are SetupTriangle's exactly: the area is an integer
// product, taken in 32 bits only where every difference of the lane's
// positions lies within +-32767 (the products then stay below 2^31); other
// lanes, and those whose vertices have any outcode bit, are left to
// SetupTriangle itself (`general`).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/device/d3d8.h"
#include "platform/device/lanes.h"
#include "platform/device/pipeline.h"

typedef uint32_t U4 __attribute__((vector_size(16)));

struct FrontLanes {
  uint32_t facing;     // bit k: lane k has area, is not culled and has pixel bounds
  uint32_t clockwise;  // bit k: its vertices are clockwise as given (else the last two swap)
  uint32_t general;    // bit k: lane k must take the general path
  I4 minX, maxX, minY, maxY;
};

// Whether each triangle covers a pixel centre, as raster.cpp's CoversPixel
// decides: tested where its bounds span at most 4 x 4 pixels, all-ones
// elsewhere. Within such bounds every vertex lies less than 5 pixels from
// the bounds' corner, and the edges' values, taken from there, are a few
// thousand at most: the same values as the 64-bit edges', in 32 bits.
static inline I4 CoversPixel(const FrontLanes& f, I4 clockwise, I4 live, I4 ax, I4 ay, I4 bx, I4 by, I4 cx, I4 cy) {
  const I4 w = f.maxX - f.minX, h = f.maxY - f.minY;
  const I4 small = live & (w < 4) & (h < 4);
  if (MaskBits(small) == 0) return ~small;
  // Only as many rows and columns as the widest and tallest lane needs.
  const I4 tw = w & small, th = h & small;
  const int columns = std::max(std::max(tw[0], tw[1]), std::max(tw[2], tw[3]));
  const int rows = std::max(std::max(th[0], th[1]), std::max(th[2], th[3]));
  // Positions from the bounds' corner, zero in the lanes not tested.
  const U4 cornerX = U4(f.minX) << kSubpixelBits, cornerY = U4(f.minY) << kSubpixelBits;
  const auto fromX = [&](I4 fx) { return I4(U4(fx) - cornerX) & small; };
  const auto fromY = [&](I4 fy) { return I4(U4(fy) - cornerY) & small; };
  // Clockwise order: the last two swap where the area is negative.
  const I4 x[3] = {fromX(ax), fromX(Select(clockwise, bx, cx)), fromX(Select(clockwise, cx, bx))};
  const I4 y[3] = {fromY(ay), fromY(Select(clockwise, by, cy)), fromY(Select(clockwise, cy, by))};
  I4 row[3], stepX[3], stepY[3];
  for (int k = 0; k < 3; ++k) {
    // MakeEdge (raster.cpp) from vertex k to the next, at the corner.
    const int n = (k + 1) % 3;
    const I4 dx = x[n] - x[k], dy = y[n] - y[k];
    const I4 topLeft = (dy < 0) | ((dy == 0) & (dx > 0));
    row[k] = dy * x[k] - dx * y[k] + (topLeft & 1) - 1;
    stepX[k] = -dy * kSubpixelScale;
    stepY[k] = dx * kSubpixelScale;
  }
  I4 inside = {};
  for (int j = 0; j <= rows; ++j) {
    I4 e[3] = {row[0], row[1], row[2]};
    for (int i = 0; i <= columns; ++i) {
      inside |= ((e[0] | e[1] | e[2]) >= 0) & (i <= w) & (j <= h);
      for (int k = 0; k < 3; ++k) e[k] += stepX[k];
    }
    for (int k = 0; k < 3; ++k) row[k] += stepY[k];
  }
  return inside | ~small;
}

// Positions in 1/16 pixel (ScreenVertex::fx, fy); `general` all-ones where
// a lane must take the general path whatever its positions.
static inline FrontLanes TriangleFront(I4 ax, I4 ay, I4 bx, I4 by, I4 cx, I4 cy, I4 general, DWORD cullMode) {
  // Differences wrap in unsigned lanes: a general lane's positions may be anything.
  const I4 dxb = I4(U4(bx) - U4(ax)), dyb = I4(U4(by) - U4(ay));
  const I4 dxc = I4(U4(cx) - U4(ax)), dyc = I4(U4(cy) - U4(ay));
  const auto near = [](I4 d) { return U4(d) + 32767u <= 65534u; };
  general |= ~I4(near(dxb) & near(dyb) & near(dxc) & near(dyc));
  const auto keep = [&](I4 d) { return d & ~general; };
  const I4 area = keep(dxb) * keep(dyc) - keep(dxc) * keep(dyb);
  I4 live = area != 0;
  if (cullMode == D3DCULL_CW) live &= area < 0;
  if (cullMode == D3DCULL_CCW) live &= area > 0;
  const auto lower = [](I4 a, I4 b) { return Select(a < b, a, b); };
  const auto upper = [](I4 a, I4 b) { return Select(a > b, a, b); };
  const I4 minFx = lower(lower(ax, bx), cx), maxFx = upper(upper(ax, bx), cx);
  const I4 minFy = lower(lower(ay, by), cy), maxFy = upper(upper(ay, by), cy);
  // CeilPixel and FloorPixel (raster.cpp); the sum in unsigned lanes, for general lanes.
  const auto ceil = [](I4 f) { return I4(U4(f) + uint32_t(kSubpixelScale - 1)) >> kSubpixelBits; };
  FrontLanes out;
  out.minX = ceil(minFx);
  out.maxX = maxFx >> kSubpixelBits;
  out.minY = ceil(minFy);
  out.maxY = maxFy >> kSubpixelBits;
  live &= (out.minX <= out.maxX) & (out.minY <= out.maxY);
  live &= ~general;
  const I4 clockwise = area > 0;
  out.general = MaskBits(general);
  out.facing = MaskBits(live & CoversPixel(out, clockwise, live, ax, ay, bx, by, cx, cy));
  out.clockwise = MaskBits(clockwise);
  return out;
}
