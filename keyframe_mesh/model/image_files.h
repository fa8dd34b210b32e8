// Encoding the generator's pictures: the texture as a 24-bit BMP (read by
// every image loader), the preview as an 8-bit RGB PNG.
//
//   std::string bmp = EncodeBmp(atlas);
//   std::string why;
//   if (!WritePng("preview.png", image, &why)) report(why);
#pragma once

#include <string>

#include "keyframe_mesh/model/rgb_image.h"

// The whole file: headers, then rows bottom to top in B, G, R order, each padded to 4 bytes.
std::string EncodeBmp(const RgbImage& image);

bool WritePng(const std::string& path, const RgbImage& image, std::string* error);
