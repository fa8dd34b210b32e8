// Pixel stage: the checks that make a texture safe to sample.
#include "platform/device/pixel.h"

bool MakeTextureView(const Direct3DBaseTexture8* base, TextureView* out) {
  *out = TextureView{};
  const auto* texture = dynamic_cast<const Direct3DTexture8*>(base);
  if (!texture || texture->levels.empty()) return false;
  // Mip filtering is off, so only the top level is ever read.
  const Direct3DTexture8::Level& top = texture->levels[0];
  constexpr int kMaxSide = 1 << 16;
  if (top.width <= 0 || top.height <= 0 || top.width > kMaxSide || top.height > kMaxSide) return false;
  if (size_t(top.width) * size_t(top.height) > (size_t(1) << 30)) return false;  // texel indices fit in 31 bits
  if (top.texels.size() < size_t(top.width) * size_t(top.height)) return false;
  out->texels = top.texels.data();
  out->width = top.width;
  out->height = top.height;
  out->fwidth = float(top.width);
  out->fheight = float(top.height);
  return true;
}
