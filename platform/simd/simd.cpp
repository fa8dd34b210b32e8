/*
 * Asks the processor about AVX2 once and keeps the answer; false without MC_WIDE_LANES.
 */
#include "platform/simd/simd.h"

bool WideLanesAvailable() {
#if defined(MC_WIDE_LANES)
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}
