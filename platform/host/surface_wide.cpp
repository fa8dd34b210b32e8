// The row widener in sixteen lanes, built for AVX2 (mc_wide_sources);
// called only where WideLanesAvailable() (surface.cpp).
#include "platform/host/widen_rows.h"

#if defined(__AVX2__)

namespace host {

void WidenRowWide(const uint16_t* in, uint32_t* out, int count) {
  typedef uint16_t U16x16 __attribute__((vector_size(32)));
  WidenLanes<U16x16>(in, out, count);
}

}  // namespace host

#endif
