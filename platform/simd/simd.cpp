/*
 * Probes the processor on each function's first call and keeps the answer in a static; other
 * builds return constants.
 */
#include "platform/simd/simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool WideLanesAvailable() {
#if defined(MC_WIDE_LANES)
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

bool WritePrefetchAvailable() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool available = [] {
    unsigned eax, ebx, ecx, edx;
    // __get_cpuid returns 0 for an unsupported leaf and leaves ecx unset, so its result is tested
    // first.
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (ecx & bit_PRFCHW) != 0;
  }();
  return available;
#else
  return true;  // __builtin_prefetch's write hint is the processor's own, or nothing
#endif
}
