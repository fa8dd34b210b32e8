/*
 * Grades an image by its alpha bytes, then combines that grade with the material's diffuse alpha
 * to choose how the surface is drawn.
 */
#include "platform/util/material_alpha.h"

TextureAlpha ClassifyAlpha(const Image& image) {
  TextureAlpha kind = TextureAlpha::kOpaque;
  for (uint32_t texel : image.pixels) {
    const uint32_t a = texel >> 24;
    if (a == 255) continue;
    // One texel from 1 to 254 settles the answer, so the scan stops there; an image without texels
    // stays kOpaque.
    if (a != 0) return TextureAlpha::kPartial;
    kind = TextureAlpha::kBinary;
  }
  return kind;
}

AlphaMode MaterialAlphaMode(float diffuseAlpha, TextureAlpha texture) {
  const bool materialBlends = !MaterialAlphaUnset(diffuseAlpha) && diffuseAlpha < 1.0f;
  if (materialBlends || texture == TextureAlpha::kPartial) return AlphaMode::kBlend;
  if (texture == TextureAlpha::kBinary) return AlphaMode::kMask;
  return AlphaMode::kOpaque;
}

std::string MaterialAlphaUnsetWarning(size_t count) {
  return std::to_string(count) + " material" + (count > 1 ? "s have" : " has") +
         " a diffuse alpha of 0, read as not set: drawn opaque";
}
