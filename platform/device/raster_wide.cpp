// The raster in eight lanes: span_full.h built for AVX2 (mc_wide_sources,
// never FMA: frames must stay bit-identical). Called only where
// WideLanesAvailable() (raster.cpp).
#include "platform/device/span_full.h"

#if defined(MC_HAS_WIDE_LANES)

void RasteriseWide(const RasterTarget& target, const RasterState& state, const PixelRect& rect, const TriangleSetup& t,
                   const ExtraPlanes* extra) {
  RasteriseLanes<F8>(target, state, rect, t, extra);
}

#endif
