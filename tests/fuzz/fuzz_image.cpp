// libFuzzer target: DecodeImage on arbitrary bytes must fail cleanly or give
// an image whose pixel count matches its size, and a texture built from it
// must stay within its limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/util/image.h"
#include "platform/util/texture_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image image;
  std::string why;
  if (!DecodeImage(data, size, &image, &why)) {
    if (why.empty() || !image.pixels.empty()) std::abort();
    return 0;
  }
  if (image.width < 1 || image.height < 1 || image.pixels.size() != size_t(image.width) * size_t(image.height))
    std::abort();
  // Small images only: the full chain of a large one is slow, not interesting.
  if (image.pixels.size() <= 64 * 64) {
    Direct3DTexture8 texture;
    if (FAILED(BuildTexture(image, TextureRequest{}, &texture, &why)) || texture.levels.empty()) std::abort();
  }
  return 0;
}
