// Texture sampling for the full pixel pipeline (internal): address modes
// per axis (wrap, mirror, clamp, border, mirror once), point and bilinear
// filters, and the choice of mip level by the pixel's footprint.
//
// Called lane by lane from both span widths; it is one function built once,
// so every lane count gets the same bits. Wrapped coordinates go through the
// same steps as the plain paths (pixel.h), so a plain draw and a full one
// sample the same texels with the same weights.
#pragma once

#include "platform/device/pixel_state.h"
#include "platform/device/raster.h"

// The squared length, in level-0 texels, of the longer side of the pixel's
// footprint; up to 1 the texture is magnified.
float FootprintSquared(const TriangleSetup& t, const Plane& pu, const Plane& pv, const MipLevel& top, float w, float u,
                       float v);

// r, g, b, a in 0..255. A sampler without levels gives opaque white.
void SampleTexture(const SamplerState& s, float footprintSquared, float u, float v, float rgba[4]);
