// Widening presented R5G6B5 frames into the window's 32-bit surface.
#include <cstddef>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/host/window.h"

namespace host {
namespace {

// Larger frames are refused rather than allocated: no back buffer is this big.
constexpr int kMaxSide = 16384;

// Bit replication maps 0 to 0 and the channel maximum to 255 exactly.
uint32_t Widen(uint32_t p) {
  const uint32_t r5 = p >> 11, g6 = (p >> 5) & 0x3Fu, b5 = p & 0x1Fu;
  const uint32_t r8 = (r5 << 3) | (r5 >> 2);
  const uint32_t g8 = (g6 << 2) | (g6 >> 4);
  const uint32_t b8 = (b5 << 3) | (b5 >> 2);
  return (r8 << 16) | (g8 << 8) | b8;
}

#if defined(__SSE2__)
// Eight pixels at a time in 16-bit lanes: the low half of each result is
// g8 << 8 | b8 and the high half r8, interleaved into 32-bit pixels. This is
// on every frame's path and about three times the speed of 32-bit lanes.
void WidenRow(const uint16_t* in, uint32_t* out, int count) {
  const __m128i mask5 = _mm_set1_epi16(0xF8), mask6 = _mm_set1_epi16(0xFC);
  const __m128i low2 = _mm_set1_epi16(0x03), low3 = _mm_set1_epi16(0x07);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i r8 = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 8), mask5), _mm_srli_epi16(p, 13));
    const __m128i g8 = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 3), mask6), _mm_and_si128(_mm_srli_epi16(p, 9), low2));
    const __m128i b8 = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(p, 3), mask5), _mm_and_si128(_mm_srli_epi16(p, 2), low3));
    const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(gb, r8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(gb, r8));
  }
  for (; i < count; ++i) out[i] = Widen(in[i]);
}
#else
void WidenRow(const uint16_t* __restrict in, uint32_t* __restrict out, int count) {
  for (int i = 0; i < count; ++i) out[i] = Widen(in[i]);
}
#endif

#if defined(__x86_64__)
// The same in 256-bit registers where the processor has AVX2. The unpacks
// work within 128-bit halves, so the halves are put back in order at the end.
__attribute__((target("avx2"))) void WidenRowAvx2(const uint16_t* in, uint32_t* out, int count) {
  const __m256i mask5 = _mm256_set1_epi16(0xF8), mask6 = _mm256_set1_epi16(0xFC);
  const __m256i low2 = _mm256_set1_epi16(0x03), low3 = _mm256_set1_epi16(0x07);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i r8 = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(p, 8), mask5), _mm256_srli_epi16(p, 13));
    const __m256i g8 =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(p, 3), mask6), _mm256_and_si256(_mm256_srli_epi16(p, 9), low2));
    const __m256i b8 =
        _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(p, 3), mask5), _mm256_and_si256(_mm256_srli_epi16(p, 2), low3));
    const __m256i gb = _mm256_or_si256(_mm256_slli_epi16(g8, 8), b8);
    const __m256i lo = _mm256_unpacklo_epi16(gb, r8), hi = _mm256_unpackhi_epi16(gb, r8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  WidenRow(in + i, out + i, count - i);
}
#endif

using RowWidener = void (*)(const uint16_t*, uint32_t*, int);

RowWidener ChooseWidener() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return WidenRowAvx2;
#endif
  return WidenRow;
}

}  // namespace

bool Window::SizeSurface(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (width != surfaceWidth_ || height != surfaceHeight_) {
    surface_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    surfaceWidth_ = width;
    surfaceHeight_ = height;
  }
  return true;
}

// A frame that cannot be read (no pixels, no area, rows shorter than the width)
// leaves the last frame in place.
void Window::CopyToSurface(const uint16_t* pixels, int width, int height, int pitch) {
  if (!pixels || pitch < width || !SizeSurface(width, height)) return;
  PresentRows(pixels, width, 0, height, pitch);
}

bool Window::BeginFrame(int width, int height) { return SizeSurface(width, height); }

// Rows outside the surface sized by BeginFrame are ignored.
void Window::PresentRows(const uint16_t* rows, int width, int first, int count, int pitch) {
  if (!rows || width != surfaceWidth_ || pitch < width || first < 0 || count <= 0 || first > surfaceHeight_ - count)
    return;
  static const RowWidener widen = ChooseWidener();
  uint32_t* out = surface_.data() + static_cast<size_t>(first) * static_cast<size_t>(width);
  for (int y = 0; y < count; ++y)
    widen(rows + static_cast<size_t>(y) * static_cast<size_t>(pitch), out + static_cast<size_t>(y) * width, width);
}

}  // namespace host
