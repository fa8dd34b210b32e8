// The decoders behind DecodeImage (image.h), one per library: PNG through
// libpng, JPEG through libjpeg-turbo (both made and fuzzed upstream for
// untrusted input), BMP and TGA through stb_image, and run-length bitmaps,
// which it does not read, through bmp_rle.h. Each checks the size its header
// announces against ImageSizeAcceptable (and `maxBytes`) before it allocates
// the pixels, and
// writes 0xAARRGGBB words (B, G, R, A bytes on the little-endian machines we
// build for).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/util/image.h"

bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error, size_t maxBytes);
bool DecodeJpeg(const uint8_t* data, size_t size, Image* out, std::string* error, size_t maxBytes);
bool DecodeBmpOrTga(const uint8_t* data, size_t size, Image* out, std::string* error, size_t maxBytes);

// Empties `out`, sets `error` (when given) and returns false.
bool DecodeFailed(Image* out, std::string* error, std::string why);
// "image of 4x99999 is too large"; for a size within our limits but not
// within `maxBytes`, "image of 4096x4096 needs 64 MiB of pixels, more than
// the 10 MiB left for it".
std::string TooLarge(int64_t width, int64_t height, size_t maxBytes = kMaxImageBytes);
// "image of 8192x8192 needs more than its 200 bytes can hold": a header
// may announce a size that the data after it cannot deliver, and the pixels
// are not allocated for it.
std::string TooShort(int64_t width, int64_t height, size_t bytes);
