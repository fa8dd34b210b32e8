// Sutherland-Hodgman clipping in homogeneous clip space. Attributes are
// interpolated linearly here, which is exact: they are linear in clip space.
#include "platform/device/clip.h"

namespace {

// Signed distance to one plane; the inside is >= 0.
float PlaneDistance(const ClipVertex& v, uint32_t plane, float guard) {
  switch (plane) {
    case kOutNear: return v.z;
    case kOutFar: return v.w - v.z;
    case kGuardLeft: return v.x + guard * v.w;
    case kGuardRight: return guard * v.w - v.x;
    case kGuardBottom: return v.y + guard * v.w;
    default: return guard * v.w - v.y;  // kGuardTop
  }
}

// The point where the edge leaves the inside. Always measured from the
// inside end, so two triangles sharing this edge get the same point.
ClipVertex Intersect(const ClipVertex& in, float dIn, const ClipVertex& out, float dOut) {
  const float t = dIn / (dIn - dOut);
  ClipVertex r;
  r.x = in.x + t * (out.x - in.x);
  r.y = in.y + t * (out.y - in.y);
  r.z = in.z + t * (out.z - in.z);
  r.w = in.w + t * (out.w - in.w);
  for (int i = 0; i < kAttrCount; ++i) r.attr[i] = in.attr[i] + t * (out.attr[i] - in.attr[i]);
  return r;
}

int ClipAgainst(const ClipVertex* src, int count, uint32_t plane, float guard, ClipVertex* dst) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const ClipVertex& cur = src[i];
    const ClipVertex& next = src[i + 1 == count ? 0 : i + 1];
    const float dCur = PlaneDistance(cur, plane, guard);
    const float dNext = PlaneDistance(next, plane, guard);
    const bool curIn = dCur >= 0.0f, nextIn = dNext >= 0.0f;
    // A convex polygon gains at most one vertex per plane; rounding could in
    // principle bend it, so a polygon that would outgrow the array is dropped.
    if (n + int(curIn) + int(curIn != nextIn) > kMaxClipVertices) return 0;
    if (curIn) dst[n++] = cur;
    if (curIn && !nextIn) dst[n++] = Intersect(cur, dCur, next, dNext);
    if (!curIn && nextIn) dst[n++] = Intersect(next, dNext, cur, dCur);
  }
  return n;
}

}  // namespace

int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t planes, float guard,
                 ClipVertex out[kMaxClipVertices]) {
  ClipVertex scratch[kMaxClipVertices];
  ClipVertex* src = out;
  ClipVertex* dst = scratch;
  src[0] = a;
  src[1] = b;
  src[2] = c;
  int count = 3;
  for (uint32_t plane = kOutNear; plane <= kGuardTop; plane <<= 1) {
    if (!(planes & plane & kNeedsClip)) continue;
    count = ClipAgainst(src, count, plane, guard, dst);
    if (count < 3) return 0;
    ClipVertex* t = src;
    src = dst;
    dst = t;
  }
  if (src != out)
    for (int i = 0; i < count; ++i) out[i] = src[i];
  return count;
}
