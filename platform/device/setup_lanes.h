// The first steps of triangle setup (area, culling, pixel bounds) for four
// triangles at once (internal). Most triangles of a dense model stop there:
// about half face away and a third of the rest fall between pixel rows or
// columns. Taken in lanes, their decisions cost no branch each; only the
// survivors go on to SetupFacing's edges and planes, one at a time.
//
// The decisions are SetupTriangle's exactly: the area is an integer
// product, taken in 32 bits only where every difference of the lane's
// positions lies within +-32767 (the products then stay below 2^31); other
// lanes, and those whose vertices have any outcode bit, are left to
// SetupTriangle itself (`general`).
#pragma once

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
  out.general = MaskBits(general);
  out.facing = MaskBits(live) & ~out.general;
  out.clockwise = MaskBits(area > 0);
  return out;
}
