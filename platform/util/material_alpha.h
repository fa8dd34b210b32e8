// How a material's transparency is drawn, decided once for the viewer and the
// converter so that both agree:
//
//   TextureAlpha alpha = ClassifyAlpha(image);           // when its texture is decoded
//   AlphaMode mode = MaterialAlphaMode(material.Diffuse.a, alpha);
//
// A diffuse alpha below 1 blends. An alpha of exactly 0 is drawn opaque:
// exporters write 0 where they mean "not set", and an invisible model helps
// nobody (callers warn about it, MaterialAlphaUnset). A texture whose alpha
// is only 0 or 255 is alpha-tested; any other alpha in it blends.
#pragma once

#include <cstddef>
#include <string>

#include "platform/util/image.h"

enum class TextureAlpha { kOpaque, kBinary, kPartial };
enum class AlphaMode { kOpaque, kMask, kBlend };

// kOpaque for an image without a texel below 255, kBinary when every texel
// is 0 or 255, kPartial otherwise.
TextureAlpha ClassifyAlpha(const Image& image);

// `texture` is kOpaque for a material without a texture.
AlphaMode MaterialAlphaMode(float diffuseAlpha, TextureAlpha texture);

// True for the alpha that is taken as "not set" (drawn opaque, with a warning).
inline bool MaterialAlphaUnset(float diffuseAlpha) { return diffuseAlpha == 0.0f; }

// The one warning for a model's `count` (> 0) materials of alpha 0.
std::string MaterialAlphaUnsetWarning(size_t count);
