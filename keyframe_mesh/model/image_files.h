// Encoding the generator's texture as a 24-bit BMP (read by every image
// loader).
//
//   std::string bmp = EncodeBmp(atlas);
#pragma once

#include <string>

#include "keyframe_mesh/model/rgb_image.h"

// The whole file: headers, then rows bottom to top in B, G, R order, each padded to 4 bytes.
std::string EncodeBmp(const RgbImage& image);
