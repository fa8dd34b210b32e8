// Presented frames into the window's 32-bit surface: R5G6B5 widened, 32-bit
// frames copied.
#include <cstddef>
#include <new>

#include "platform/host/widen_rows.h"
#include "platform/host/window.h"
#include "platform/simd/simd.h"

namespace host {

// Sixteen lanes for AVX2, in surface_wide.cpp.
void WidenRowWide(const uint16_t* in, uint32_t* out, int count);

namespace {

// Larger frames are refused rather than allocated: no back buffer is this big.
constexpr int kMaxSide = 16384;

void WidenRow(const uint16_t* in, uint32_t* out, int count) {
  typedef uint16_t U16x8 __attribute__((vector_size(16)));
  WidenLanes<U16x8>(in, out, count);
}

using RowWidener = void (*)(const uint16_t*, uint32_t*, int);

RowWidener ChooseWidener() {
#if defined(MC_WIDE_LANES)
  if (WideLanesAvailable()) return WidenRowWide;
#endif
  return WidenRow;
}

}  // namespace

bool Window::SizeSurface(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (width != surfaceWidth_ || height != surfaceHeight_) {
    try {
      surface_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    } catch (const std::bad_alloc&) {
      surface_ = {};
      surfaceWidth_ = surfaceHeight_ = 0;
      return false;
    }
    surfaceWidth_ = width;
    surfaceHeight_ = height;
  }
  return true;
}

bool Window::PrepareSurface(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return true;  // no frame to prepare for
  return SizeSurface(width, height);
}

// A frame that cannot be read (no pixels, no area, rows shorter than the width)
// leaves the last frame in place.
void Window::CopyToSurface(const uint16_t* pixels, int width, int height, int pitch) {
  if (!pixels || pitch < width || !SizeSurface(width, height)) return;
  PresentRows(pixels, width, 0, height, pitch);
}

void Window::CopyToSurface32(const uint32_t* pixels, int width, int height, int pitch) {
  if (!pixels || pitch < width || !SizeSurface(width, height)) return;
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    uint32_t* out = surface_.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) out[x] = in[x] & 0x00FFFFFFu;
  }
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
