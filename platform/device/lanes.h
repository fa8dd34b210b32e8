// Vectors of lanes for the vertex and pixel loops (internal).
//
// F4 and I4 (four lanes) use the compiler's vector extensions (GCC, Clang),
// which map to SSE2 on x86-64 and NEON on ARM; F8 and I8 (eight lanes, at
// the end) exist only in the file built for AVX2. Every operation on a lane
// is the same IEEE operation as on a scalar, so the vertex and pixel
// helpers are written once as templates over float, F4 and F8 and give
// bit-identical results whichever runs. The scalar overloads make the same
// templates work on one value; LaneTraits tells a template its lane count,
// integer type and lane indices.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef uint16_t U16x4 __attribute__((vector_size(8)));

template <class F>
struct LaneTraits;
template <>
struct LaneTraits<float> {
  using Int = int32_t;
};
template <>
struct LaneTraits<F4> {
  using Int = I4;
  using Narrow = U16x4;
  static constexpr I4 kIndex = {0, 1, 2, 3};
};
template <class F>
using IntOf = typename LaneTraits<F>::Int;
template <class F>
constexpr int kLanes = int(sizeof(F) / sizeof(float));

// Truncating conversions; callers keep values within int32 range.
static inline int32_t ToInt(float v) { return int32_t(v); }
static inline I4 ToInt(F4 v) { return __builtin_convertvector(v, I4); }
static inline float ToFloat(int32_t v) { return float(v); }
static inline F4 ToFloat(I4 v) { return __builtin_convertvector(v, F4); }

// cond ? a : b, lane by lane. A vector comparison yields all-ones or zero lanes.
static inline float Select(bool cond, float a, float b) { return cond ? a : b; }
static inline int32_t Select(bool cond, int32_t a, int32_t b) { return cond ? a : b; }
static inline I4 Select(I4 cond, I4 a, I4 b) { return cond ? a : b; }
static inline F4 Select(I4 cond, F4 a, F4 b) { return cond ? a : b; }

// a > b ? a : b and a < b ? a : b, exactly; with a NaN `a` they give b.
static inline float MaxOf(float a, float b) { return a > b ? a : b; }
static inline float MinOf(float a, float b) { return a < b ? a : b; }
#if defined(__SSE2__)
static inline F4 MaxOf(F4 a, F4 b) { return F4(_mm_max_ps(__m128(a), __m128(b))); }
static inline F4 MinOf(F4 a, F4 b) { return F4(_mm_min_ps(__m128(a), __m128(b))); }
#else
static inline F4 MaxOf(F4 a, F4 b) { return Select(a > b, a, b); }
static inline F4 MinOf(F4 a, F4 b) { return Select(a < b, a, b); }
#endif

// cond ? v : 0.
static inline float KeepIf(bool cond, float v) { return cond ? v : 0.0f; }
static inline int32_t KeepIf(bool cond, int32_t v) { return cond ? v : 0; }
static inline F4 KeepIf(I4 cond, F4 v) { return (F4)((I4)v & cond); }
static inline I4 KeepIf(I4 cond, I4 v) { return v & cond; }

static inline float Abs(float v) { return std::fabs(v); }
static inline F4 Abs(F4 v) { return (F4)((I4)v & 0x7FFFFFFF); }

constexpr I4 kLaneIndex = LaneTraits<F4>::kIndex;

// One vector's worth of 16-bit buffer values in and out, for a lane type F;
// stored values keep their low 16 bits.
template <class F>
static inline IntOf<F> LoadU16(const uint16_t* p) {
  typename LaneTraits<F>::Narrow v;
  __builtin_memcpy(&v, p, sizeof v);
  return __builtin_convertvector(v, IntOf<F>);
}
template <class F>
static inline void StoreU16(uint16_t* p, IntOf<F> v) {
  const auto narrow = __builtin_convertvector(v, typename LaneTraits<F>::Narrow);
  __builtin_memcpy(p, &narrow, sizeof narrow);
}

// Bit k set when lane k of a comparison result is true.
static inline uint32_t MaskBits(I4 m) {
#if defined(__SSE2__)
  return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(__m128i(m))));
#else
  return uint32_t((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}

// --- Eight lanes ---------------------------------------------------------
//
// F8 and I8 are the same operations on eight lanes, seen only where the
// compiler targets AVX2: the file built for it (raster_wide.cpp), which runs
// only where WideLanesAvailable() (platform/simd). Every function here and in
// pixel.h, raster.h and span_shade.h is static, so that file's AVX2 copies
// can never stand in for another file's.
#if defined(__AVX2__)
#define MC_HAS_WIDE_LANES 1

typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));
template <>
struct LaneTraits<F8> {
  using Int = I8;
  using Narrow = U16x8;
  static constexpr I8 kIndex = {0, 1, 2, 3, 4, 5, 6, 7};
};

static inline I8 ToInt(F8 v) { return __builtin_convertvector(v, I8); }
static inline F8 ToFloat(I8 v) { return __builtin_convertvector(v, F8); }
static inline I8 Select(I8 cond, I8 a, I8 b) { return cond ? a : b; }
static inline F8 Select(I8 cond, F8 a, F8 b) { return cond ? a : b; }
static inline F8 MaxOf(F8 a, F8 b) { return F8(_mm256_max_ps(__m256(a), __m256(b))); }
static inline F8 MinOf(F8 a, F8 b) { return F8(_mm256_min_ps(__m256(a), __m256(b))); }
static inline F8 KeepIf(I8 cond, F8 v) { return (F8)((I8)v & cond); }
static inline I8 KeepIf(I8 cond, I8 v) { return v & cond; }
static inline F8 Abs(F8 v) { return (F8)((I8)v & 0x7FFFFFFF); }

static inline uint32_t MaskBits(I8 m) { return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(__m256i(m)))); }
#endif
