// BuildTexture: colour key on the source, stretch to the chosen size, then
// halve level by level, each level stored in the precision of its format.
#include "platform/util/texture_build.h"

#include "platform/util/image_scale.h"

namespace {

// Sides of D3DX_DEFAULT or 0 follow the image; anything else must be a sane size.
bool ChooseSide(int32_t requested, int imageSide, const char* name, int* out, std::string* error) {
  if (requested == D3DX_DEFAULT || requested == 0) {
    *out = CeilPowerOfTwo(imageSide);
    return true;
  }
  if (requested < 1 || requested > kMaxImageSide) {
    *error = std::string("texture ") + name + " " + std::to_string(requested) + " is out of range";
    return false;
  }
  *out = requested;
  return true;
}

// The low byte of a filter word picks the filter; the high bits are options.
Resample ResampleFor(DWORD filter) {
  const DWORD kind = filter & 0xFF;
  return kind == D3DX_FILTER_NONE || kind == D3DX_FILTER_POINT ? Resample::kPoint : Resample::kLinear;
}

void PrepareSource(const TextureRequest& request, Image* image) {
  for (uint32_t& texel : image->pixels)
    if (request.colorKey != 0 && texel == request.colorKey) texel = 0;
}

// Bits per channel (alpha, red, green, blue) of the formats a texture can
// ask for; texels are kept as A8R8G8B8, each channel rounded to its bits
// and widened back by bit replication. 0 alpha bits: opaque.
struct FormatBits {
  DWORD format;
  int a, r, g, b;
};
constexpr FormatBits kFormats[] = {
    {D3DFMT_A8R8G8B8, 8, 8, 8, 8}, {D3DFMT_X8R8G8B8, 0, 8, 8, 8}, {D3DFMT_R5G6B5, 0, 5, 6, 5},
    {D3DFMT_X1R5G5B5, 0, 5, 5, 5}, {D3DFMT_A1R5G5B5, 1, 5, 5, 5}, {D3DFMT_A4R4G4B4, 4, 4, 4, 4},
};

const FormatBits* BitsOf(DWORD format) {
  for (const FormatBits& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

uint32_t Reduce(uint32_t c8, int bits) {
  if (bits >= 8) return c8;
  const uint32_t top = (1u << bits) - 1u, c = (c8 * top + 127) / 255;
  uint32_t wide = 0;  // c's bits repeated down to 8
  for (int shift = 8 - bits; shift > -bits; shift -= bits) wide |= shift >= 0 ? c << shift : c >> -shift;
  return wide & 0xFFu;
}

uint32_t Quantise(uint32_t texel, const FormatBits& f) {
  const uint32_t a = f.a == 0 ? 0xFFu : Reduce(texel >> 24, f.a);
  return a << 24 | Reduce(texel >> 16 & 0xFFu, f.r) << 16 | Reduce(texel >> 8 & 0xFFu, f.g) << 8 |
         Reduce(texel & 0xFFu, f.b);
}

void StoreLevel(const Image& image, const FormatBits* bits, Direct3DTexture8* texture) {
  Direct3DTexture8::Level level;
  level.width = image.width;
  level.height = image.height;
  level.texels = image.pixels;
  if (bits && bits->format != D3DFMT_A8R8G8B8)
    for (uint32_t& t : level.texels) t = Quantise(t, *bits);
  texture->levels.push_back(std::move(level));
}

}  // namespace

int CeilPowerOfTwo(int v) {
  int p = 1;
  while (p < v && p < kMaxImageSide) p *= 2;
  return p;
}

int FullMipCount(int width, int height) {
  int levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

bool ChooseTextureShape(int imageWidth, int imageHeight, const TextureRequest& request, TextureShape* out,
                        std::string* error) {
  TextureShape shape;
  if (!ChooseSide(request.width, imageWidth, "width", &shape.width, error) ||
      !ChooseSide(request.height, imageHeight, "height", &shape.height, error))
    return false;
  if (!ImageSizeAcceptable(shape.width, shape.height)) {
    *error = "texture of " + std::to_string(shape.width) + "x" + std::to_string(shape.height) + " is too large";
    return false;
  }
  const int full = FullMipCount(shape.width, shape.height);
  if (request.mipLevels == D3DX_DEFAULT || request.mipLevels == 0) {
    shape.levels = full;
  } else if (request.mipLevels > 0) {
    shape.levels = std::min<int>(request.mipLevels, full);
  } else {
    *error = "mip level count " + std::to_string(request.mipLevels) + " is out of range";
    return false;
  }
  *out = shape;
  return true;
}

HRESULT BuildTexture(const Image& image, const TextureRequest& request, Direct3DTexture8* texture, std::string* error) {
  if (!texture || image.width < 1 || image.height < 1 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height)) {
    *error = "no image to make a texture from";
    return D3DERR_INVALIDCALL;
  }
  const FormatBits* bits = BitsOf(request.format);
  if (request.format != D3DFMT_UNKNOWN && !bits) {
    *error = "texture format " + std::to_string(request.format) +
             " is not supported (A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5 or A4R4G4B4)";
    return D3DERR_INVALIDCALL;
  }
  TextureShape shape;
  if (!ChooseTextureShape(image.width, image.height, request, &shape, error)) return D3DERR_INVALIDCALL;

  Image source = image;
  PrepareSource(request, &source);
  Image level = source.width == shape.width && source.height == shape.height
                    ? std::move(source)
                    : ResizeImage(source, shape.width, shape.height, ResampleFor(request.filter));
  texture->levels.clear();
  texture->levels.reserve(size_t(shape.levels));
  for (int i = 0; i < shape.levels; ++i) {
    if (i > 0) level = HalveImage(level, ResampleFor(request.mipFilter));
    StoreLevel(level, bits, texture);
  }
  return D3D_OK;
}
