// Widening presented R5G6B5 frames into the window's 32-bit surface.
#include <cstddef>

#include "platform/host/window.h"

namespace host {
namespace {

// Larger frames are refused rather than allocated: no back buffer is this big.
constexpr int kMaxSide = 16384;

// Bit replication maps 0 to 0 and the channel maximum to 255 exactly.
// Plain shifts and masks over restrict pointers: the compiler vectorises it.
void WidenRow(const uint16_t* __restrict in, uint32_t* __restrict out, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t p = in[i];
    const uint32_t r5 = p >> 11, g6 = (p >> 5) & 0x3Fu, b5 = p & 0x1Fu;
    const uint32_t r8 = (r5 << 3) | (r5 >> 2);
    const uint32_t g8 = (g6 << 2) | (g6 >> 4);
    const uint32_t b8 = (b5 << 3) | (b5 >> 2);
    out[i] = (r8 << 16) | (g8 << 8) | b8;
  }
}

}  // namespace

// A frame that cannot be read (no pixels, no area, rows shorter than the width)
// leaves the last frame in place.
void Window::CopyToSurface(const uint16_t* pixels, int width, int height, int pitch) {
  if (!pixels || width <= 0 || height <= 0 || pitch < width || width > kMaxSide || height > kMaxSide) return;
  if (width != surfaceWidth_ || height != surfaceHeight_) {
    surface_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    surfaceWidth_ = width;
    surfaceHeight_ = height;
  }
  uint32_t* out = surface_.data();
  for (int y = 0; y < height; ++y)
    WidenRow(pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch), out + static_cast<size_t>(y) * width, width);
}

}  // namespace host
