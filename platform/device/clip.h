// Clipping and the viewport mapping (internal).
//
// Outcode() classifies a clip-space vertex; ProjectVertex() maps it to the
// screen; ClipTriangle() cuts a triangle against the near and far planes and
// the guard band and returns the convex polygon that remains.
#pragma once

#include <cmath>

#include "platform/device/pipeline.h"

// Each plane adds at most one vertex to a triangle.
constexpr int kMaxClipVertices = 3 + 6;

inline uint32_t Outcode(const ClipVertex& v, float guard) {
  const float x = v.x, y = v.y, z = v.z, w = v.w;
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w))) return kOutInvalid;
  uint32_t code = 0;
  if (x < -w) code |= kOutLeft;
  if (x > w) code |= kOutRight;
  if (y < -w) code |= kOutBottom;
  if (y > w) code |= kOutTop;
  if (z < 0.0f) code |= kOutNear;
  if (z > w) code |= kOutFar;
  const float g = guard * w;
  if (x < -g) code |= kGuardLeft;
  if (x > g) code |= kGuardRight;
  if (y < -g) code |= kGuardBottom;
  if (y > g) code |= kGuardTop;
  return code;
}

// sx = (x/w + 1) W/2, sy = (1 - y/w) H/2, depth z/w. False when w is too
// small to divide by or the result is not finite.
inline bool ProjectVertex(const ClipVertex& v, const Viewport& vp, ScreenVertex* out) {
  if (!(v.w > 1e-30f)) return false;
  const float q = 1.0f / v.w;
  const float sx = (v.x * q + 1.0f) * vp.halfWidth;
  const float sy = (1.0f - v.y * q) * vp.halfHeight;
  const float z = v.z * q;
  if (!(std::fabs(sx) <= 32768.0f && std::fabs(sy) <= 32768.0f && std::isfinite(z))) return false;
  out->fx = int32_t(std::floor(sx * float(kSubpixelScale) + 0.5f));
  out->fy = int32_t(std::floor(sy * float(kSubpixelScale) + 0.5f));
  out->z = z;
  out->q = q;
  for (int i = 0; i < kAttrCount; ++i) out->attr[i] = v.attr[i];
  return true;
}

// Cuts the triangle (a, b, c) against every plane named in `planes` (bits of
// kNeedsClip). Writes the polygon to `out` in the triangle's winding and
// returns its vertex count: 0 when nothing is left, otherwise 3 or more.
int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t planes, float guard,
                 ClipVertex out[kMaxClipVertices]);
