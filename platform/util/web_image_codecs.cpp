// The browser build has neither libpng nor libjpeg: PNG and JPEG images are
// refused there with the reason; BMP and TGA are read as on the desktop.
#include "platform/util/image_codecs.h"

bool DecodePng(const uint8_t*, size_t, Image* out, std::string* error, size_t) {
  return DecodeFailed(out, error, "PNG images are not read in the browser build");
}

bool DecodeJpeg(const uint8_t*, size_t, Image* out, std::string* error, size_t) {
  return DecodeFailed(out, error, "JPEG images are not read in the browser build");
}
