// The row widener in sixteen lanes, built for AVX2 (mc_wide_sources);
// called only where WideLanesAvailable() (surface.cpp).
#include "platform/host/widen_rows.h"

#if defined(__AVX2__)

namespace host {

// Aligned to a cache line so that its loop's place in the instruction
// fetch windows stays put whatever the link puts before it: at one place
// the empty frame ran 8 % slower.
__attribute__((aligned(64))) void WidenRowWide(const uint16_t* in, uint32_t* out, int count) {
  typedef uint16_t U16x16 __attribute__((vector_size(32)));
  WidenLanes<U16x16>(in, out, count);
}

}  // namespace host

#endif
