// Turns a decoded image into a texture's mip chain, the way
// CreateTextureFromFileEx asks for it. Parsing is separate (image.h), so
// this runs on images made in memory too.
//
//   TextureRequest request;                 // all defaults: powers of two, full chain
//   request.colorKey = 0xFFFF00FF;          // magenta becomes transparent black
//   Ref<Direct3DTexture8> texture = MakeRef<Direct3DTexture8>();
//   HRESULT hr = BuildTexture(image, request, texture.get(), &why);
//
// Width, height or mip levels of D3DX_DEFAULT or 0 mean: the image's size
// rounded up to powers of two, and a full chain down to 1x1. The chain is
// built once, each level reduced from the one above.
#pragma once

#include <string>

#include "platform/device/d3d8.h"
#include "platform/util/d3dx8.h"
#include "platform/util/image.h"

struct TextureRequest {
  int32_t width = D3DX_DEFAULT, height = D3DX_DEFAULT, mipLevels = D3DX_DEFAULT;
  // UNKNOWN and A8R8G8B8 keep 8 bits of each channel; X8R8G8B8, R5G6B5 and
  // X1R5G5B5 make every texel opaque; A1R5G5B5 keeps one bit of alpha (set
  // from 128), A4R4G4B4 four. Texels stay A8R8G8B8 words, rounded to the
  // format's bits.
  DWORD format = D3DFMT_UNKNOWN;
  DWORD filter = D3DX_FILTER_LINEAR, mipFilter = D3DX_FILTER_LINEAR;
  D3DCOLOR colorKey = 0;  // 0: none; otherwise texels equal to it become 0x00000000
};

struct TextureShape {
  int width = 0, height = 0, levels = 0;
};

// The smallest power of two >= v, for 1 <= v <= kMaxImageSide.
int CeilPowerOfTwo(int v);
// Levels of a full chain from width x height down to 1x1.
int FullMipCount(int width, int height);

// The texture's size and level count for an image of the given size; false,
// with the reason, for a request that cannot be met.
bool ChooseTextureShape(int imageWidth, int imageHeight, const TextureRequest& request, TextureShape* out,
                        std::string* error);

// Fills `texture->levels`. D3D_OK, or a negative code with the reason.
HRESULT BuildTexture(const Image& image, const TextureRequest& request, Direct3DTexture8* texture, std::string* error);
