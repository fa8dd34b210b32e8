// The browser build has no libjpeg: JPEG images are refused there with the
// reason; PNG, BMP and TGA are read as on the desktop.
#include "platform/util/image_codecs.h"

bool DecodeJpeg(const uint8_t*, size_t, Image* out, std::string* error, size_t) {
  return DecodeFailed(out, error, "JPEG images are not read in the browser build");
}
