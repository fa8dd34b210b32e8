// Rasterisation in eight lanes, built for AVX2 (and never FMA: frames
// must stay bit-identical). Called only where the processor has AVX2
// (WideRasterAvailable, raster.cpp).
#include "platform/device/span_shade.h"

#if defined(MC_HAS_WIDE_LANES)

namespace {

// The whole span in one F8.
template <ShadeMode kMode>
void RasteriseSpans(const TriangleSetup& t, const RasterTarget& rt, const RasterState& s, const PixelRect& rect) {
  WalkTriangle(t, rect, [&](int y, int x, uint32_t mask) {
    const float yr = float(y) - t.y0;
    const size_t at = size_t(y) * size_t(rt.pitch) + size_t(x);
    const F8 xr = ToFloat(kLaneIndex8 + x) - t.x0;
    I8 depth = {};
    uint32_t pass = mask;
    if (rt.depth) {
      depth = DepthToUnorm((t.z.p0 + t.z.py * yr) + t.z.px * xr);
      if (!(pass &= MaskBits(depth <= Load8(rt.depth + at)))) return;
    }
    const I8 color = ShadeLanes<kMode>(t, s, yr, xr, pass);
    uint16_t* z = rt.depth ? rt.depth + at : nullptr;
    if (pass == 0xFFu) {
      Store8(rt.color + at, color);
      if (z) Store8(z, depth);
    } else {
      StoreLanes(rt.color + at, z, pass, color, depth);
    }
  });
}

}  // namespace

void RasteriseWide(const RasterTarget& target, const RasterState& state, const PixelRect& rect,
                   const TriangleSetup& t) {
  switch (state.mode) {
    case ShadeMode::kDiffuse: RasteriseSpans<ShadeMode::kDiffuse>(t, target, state, rect); break;
    case ShadeMode::kPoint: RasteriseSpans<ShadeMode::kPoint>(t, target, state, rect); break;
    case ShadeMode::kLinear: RasteriseSpans<ShadeMode::kLinear>(t, target, state, rect); break;
    case ShadeMode::kMinMag: RasteriseSpans<ShadeMode::kMinMag>(t, target, state, rect); break;
  }
}

#endif
