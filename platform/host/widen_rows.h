// Widening R5G6B5 rows to 32-bit XRGB (internal), written once over a
// vector of 16-bit lanes and built twice: eight lanes in surface.cpp for the
// baseline processor, sixteen in surface_wide.cpp for AVX2 (platform/simd).
// The channel arithmetic runs in 16-bit lanes, twice as many per register
// as 32-bit ones; on every frame's path. Everything is static, so the AVX2
// copies stay in their file.
#pragma once

#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Bit replication maps 0 to 0 and the channel maximum to 255 exactly.
static inline uint32_t Widen(uint32_t p) {
  const uint32_t r5 = p >> 11, g6 = (p >> 5) & 0x3Fu, b5 = p & 0x1Fu;
  const uint32_t r8 = (r5 << 3) | (r5 >> 2);
  const uint32_t g8 = (g6 << 2) | (g6 >> 4);
  const uint32_t b8 = (b5 << 3) | (b5 >> 2);
  return (r8 << 16) | (g8 << 8) | b8;
}

// The three channels of 5-6-5 lanes p, each replicated to 8 bits. On x86
// as multiplies: (c5 << 3) | (c5 >> 2) = (c5 * 33) >> 2 and
// (c6 << 2) | (c6 >> 4) = (c6 * 65) >> 4, each the high half of a 16-bit
// product with the channel at the top of its bits (two operations a
// channel, not four or five).
template <class U16>
static void ReplicateChannels(U16 p, U16* r8, U16* g8, U16* b8) {
#if defined(__AVX2__)
  if constexpr (sizeof(U16) == 32) {
    const auto high = [](U16 a, int16_t k) { return U16(_mm256_mulhi_epu16(__m256i(a), _mm256_set1_epi16(k))); };
    *r8 = high(p & 0xF800, 33 << 3);
    *g8 = high(p & 0x07E0, 65 << 7);
    *b8 = high(p << 11, 33 << 3);
    return;
  }
#endif
#if defined(__SSE2__) && !defined(__EMSCRIPTEN__)
  if constexpr (sizeof(U16) == 16) {
    const auto high = [](U16 a, int16_t k) { return U16(_mm_mulhi_epu16(__m128i(a), _mm_set1_epi16(k))); };
    *r8 = high(p & 0xF800, 33 << 3);
    *g8 = high(p & 0x07E0, 65 << 7);
    *b8 = high(p << 11, 33 << 3);
    return;
  }
#endif
  *r8 = ((p >> 8) & 0xF8) | (p >> 13);
  *g8 = ((p >> 3) & 0xFC) | ((p >> 9) & 0x03);
  *b8 = ((p << 3) & 0xF8) | ((p >> 2) & 0x07);
}

// Lane k of the pair (low, high) interleaved from lane `first` on:
// low[first], high[first], low[first + 1], ...
template <int kLanes>
constexpr int Interleaved(int first, int k) {
  return first + (k % 2 == 0 ? k / 2 : kLanes + k / 2);
}

// The channels in 16-bit lanes: g8 << 8 | b8 and r8, interleaved into
// little-endian 32-bit pixels, half a vector's lanes at a time. U16 is a
// vector of uint16_t.
template <class U16, int... kIndex>
static void WidenLanes(const uint16_t* in, uint32_t* out, int count, std::integer_sequence<int, kIndex...>) {
  constexpr int kLanes = int(sizeof(U16) / sizeof(uint16_t));
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    U16 p;
    __builtin_memcpy(&p, in + i, sizeof p);
    U16 r8, g8, b8;
    ReplicateChannels(p, &r8, &g8, &b8);
    const U16 gb = (g8 << 8) | b8;
    const U16 low = __builtin_shufflevector(gb, r8, Interleaved<kLanes>(0, kIndex)...);
    const U16 high = __builtin_shufflevector(gb, r8, Interleaved<kLanes>(kLanes / 2, kIndex)...);
    __builtin_memcpy(out + i, &low, sizeof low);
    __builtin_memcpy(out + i + kLanes / 2, &high, sizeof high);
  }
  for (; i < count; ++i) out[i] = Widen(in[i]);
}

template <class U16>
static void WidenLanes(const uint16_t* in, uint32_t* out, int count) {
  WidenLanes<U16>(in, out, count, std::make_integer_sequence<int, int(sizeof(U16) / sizeof(uint16_t))>{});
}
