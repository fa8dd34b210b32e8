// Texture sampling: addressing, filters and mip levels.
#include "platform/device/sampler.h"

#include <cmath>

namespace {

// Texel index for a whole-texel coordinate `i` under an address mode; -1
// when it falls on the border.
int32_t Address(int64_t i, int32_t size, DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: {
      // Indices from size to 2 * size - 1 run backwards. With size 4, i = 5 gives 7 - 5 = 2, and i
      // = -1 becomes m = 7, then 0.
      const int64_t period = 2 * int64_t(size);
      int64_t m = i % period;
      if (m < 0) m += period;
      return int32_t(m < size ? m : period - 1 - m);
    }
    case D3DTADDRESS_CLAMP: return int32_t(i < 0 ? 0 : i >= size ? size - 1 : i);
    case D3DTADDRESS_BORDER: return i < 0 || i >= size ? -1 : int32_t(i);
    case D3DTADDRESS_MIRRORONCE: {
      // Reflects once about zero, so -1 maps to 0 and -2 to 1, then clamps: with size 4, i = -6
      // becomes 5 and ends at 3.
      const int64_t m = i < 0 ? -i - 1 : i;
      return int32_t(m >= size ? size - 1 : m);
    }
    default: {  // wrap
      // The remainder keeps the sign of i: with size 4, i = -1 gives -1 and needs size added to
      // reach 3.
      int64_t m = i % size;
      return int32_t(m < 0 ? m + size : m);
    }
  }
}

// floor(x) as a whole number, kept far inside int64 for any input; NaN gives 0.
int64_t Floor(double x) {
  if (!(x == x)) return 0;
  // Converting a double outside the int64 range is undefined, so the limits come before the cast;
  // they also leave room for the i + 1 in LinearPair.
  if (x > 1e15) x = 1e15;
  if (x < -1e15) x = -1e15;
  return int64_t(std::floor(x));
}

void Unpack(uint32_t texel, float rgba[4]) {
  rgba[0] = Channel(texel, 16);
  rgba[1] = Channel(texel, 8);
  rgba[2] = Channel(texel, 0);
  rgba[3] = Channel(texel, 24);
}

// Address marks a border hit with -1, and one such axis is enough to select the border colour.
uint32_t Fetch(const MipLevel& l, const SamplerState& s, int32_t x, int32_t y) {
  return x < 0 || y < 0 ? s.border : l.texels[size_t(y) * size_t(l.width) + size_t(x)];
}

void SamplePointLevel(const SamplerState& s, const MipLevel& l, float u, float v, float rgba[4]) {
  int32_t x, y;
  if (s.addressU == D3DTADDRESS_WRAP)
    x = PointIndex(u, l.fwidth, l.width);
  else
    x = Address(Floor(double(u) * l.width), l.width, s.addressU);
  if (s.addressV == D3DTADDRESS_WRAP)
    y = PointIndex(v, l.fheight, l.height);
  else
    y = Address(Floor(double(v) * l.height), l.height, s.addressV);
  Unpack(Fetch(l, s, x, y), rgba);
}

// The two texels of one axis around u * size - 0.5 and the second's weight.
void LinearPair(float u, float fsize, int32_t size, DWORD mode, int32_t* i0, int32_t* i1, float* weight) {
  if (mode == D3DTADDRESS_WRAP) return LinearAxis(u, fsize, size, i0, i1, weight);
  // Texel centres lie at half-integers, hence the 0.5. With size 4, u = 0.5 gives p = 1.5: texels
  // 1 and 2, weight 0.5. At u = 0 under clamp, i is -1 and both indices become 0.
  const double p = double(u) * size - 0.5;
  const int64_t i = Floor(p);
  *weight = float(p - double(i));
  *i0 = Address(i, size, mode);
  *i1 = Address(i + 1, size, mode);
}

void SampleLinearLevel(const SamplerState& s, const MipLevel& l, float u, float v, float rgba[4]) {
  int32_t x0, x1, y0, y1;
  float fx, fy;
  LinearPair(u, l.fwidth, l.width, s.addressU, &x0, &x1, &fx);
  LinearPair(v, l.fheight, l.height, s.addressV, &y0, &y1, &fy);
  float a[4], b[4], c[4], d[4];
  Unpack(Fetch(l, s, x0, y0), a);
  Unpack(Fetch(l, s, x1, y0), b);
  Unpack(Fetch(l, s, x0, y1), c);
  Unpack(Fetch(l, s, x1, y1), d);
  for (int ch = 0; ch < 4; ++ch) rgba[ch] = Lerp(Lerp(a[ch], b[ch], fx), Lerp(c[ch], d[ch], fx), fy);
}

void SampleLevel(const SamplerState& s, int level, bool linear, float u, float v, float rgba[4]) {
  if (linear)
    SampleLinearLevel(s, s.levels[level], u, v, rgba);
  else
    SamplePointLevel(s, s.levels[level], u, v, rgba);
}

}  // namespace

float FootprintSquared(const TriangleSetup& t, const Plane& pu, const Plane& pv, const MipLevel& top, float w, float u,
                       float v) {
  // u is its plane divided by the q plane, so by the quotient rule its slope is (pu.px - u * q.px)
  // * w; the level size turns that into texels.
  const float dudx = (pu.px - u * t.q.px) * w * top.fwidth, dvdx = (pv.px - v * t.q.px) * w * top.fheight;
  const float dudy = (pu.py - u * t.q.py) * w * top.fwidth, dvdy = (pv.py - v * t.q.py) * w * top.fheight;
  const float ax = dudx * dudx + dvdx * dvdx, ay = dudy * dudy + dvdy * dvdy;
  return ax > ay ? ax : ay;
}

void SampleTexture(const SamplerState& s, float footprintSquared, float u, float v, float rgba[4]) {
  if (s.levelCount == 0) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 255.0f;
    return;
  }
  if (footprintSquared <= 1.0f) return SampleLevel(s, 0, s.magnifyLinear, u, v, rgba);
  // A NaN footprint is minified at level 0, as the plain paths do.
  if (s.mipFilter == D3DTEXF_NONE || s.levelCount == 1 || !(footprintSquared == footprintSquared))
    return SampleLevel(s, 0, s.minifyLinear, u, v, rgba);
  // Half the log of the squared length is the log of the length: 16 gives level 2. The cap keeps
  // infinity away from the int conversions below.
  const float lod = 0.5f * std::log2(footprintSquared < 1e30f ? footprintSquared : 1e30f);
  const int last = s.levelCount - 1;
  if (s.mipFilter == D3DTEXF_POINT) {
    // The nearest level, halves going to the larger one.
    const int level = lod <= 0.5f ? 0 : int(std::ceil(lod + 0.5f)) - 1;
    return SampleLevel(s, level < last ? level : last, s.minifyLinear, u, v, rgba);
  }
  // The footprint exceeds 1 here, so lod is not negative and truncation is floor. The early return
  // keeps low + 1 within the levels; lod 1.25 mixes levels 1 and 2 with weight 0.25.
  const int low = int(lod);
  if (low >= last) return SampleLevel(s, last, s.minifyLinear, u, v, rgba);
  const float f = lod - float(low);
  float a[4], b[4];
  SampleLevel(s, low, s.minifyLinear, u, v, a);
  SampleLevel(s, low + 1, s.minifyLinear, u, v, b);
  for (int ch = 0; ch < 4; ++ch) rgba[ch] = Lerp(a[ch], b[ch], f);
}
