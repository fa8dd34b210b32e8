// Windows bitmaps whose pixels are run-length coded (8 and 4 bits per pixel,
// bottom row first), which stb_image does not read; DecodeImage hands them
// here. Pixels the runs skip over take palette entry 0, as if the indices
// had started out zero.
//
//   if (IsRunLengthBmp(data, size)) ok = DecodeRunLengthBmp(data, size, &image, &why);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/util/image.h"

bool IsRunLengthBmp(const uint8_t* data, size_t size);
bool DecodeRunLengthBmp(const uint8_t* data, size_t size, Image* out, std::string* error,
                        size_t maxBytes = kMaxImageBytes);
