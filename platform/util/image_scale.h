// Resampling of A8R8G8B8 images for texture loading: stretching to a new size
// and halving to the next mip level. Channels are treated independently,
// alpha included; arithmetic is integer, so results are the same everywhere.
//
//   Image stretched = ResizeImage(image, 4, 8, Resample::kLinear);
//   Image next = HalveImage(stretched, Resample::kLinear);   // 2x4
#pragma once

#include "platform/util/image.h"

enum class Resample { kPoint, kLinear };

// Stretches `source` (not empty) to width x height (both >= 1). Linear blends
// the 2x2 source texels around each target texel's centre, edges clamped.
Image ResizeImage(const Image& source, int width, int height, Resample mode);

// The next mip level: each side halved (a side of 1 stays 1). Linear is the
// 2x2 box average, point keeps the top-left texel of each block.
Image HalveImage(const Image& source, Resample mode);
