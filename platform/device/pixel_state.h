// The full pixel pipeline's per-draw state (internal): texture stages, the
// texture factor, specular, fog, alpha test, blending, the depth function
// and the formats of the buffers, folded from the device state once per
// draw. Draws whose state the plain paths cover never use it.
//
// Per pixel, in order (span_full.h): depth test -> texture stages ->
// specular add -> fog -> alpha test -> blend -> colour and depth writes.
#pragma once

#include <cstdint>

#include "platform/device/d3d8types.h"
#include "platform/device/pipeline.h"

enum class ColorFormat : uint8_t { k565, kX8R8G8B8, kA8R8G8B8 };

constexpr int kMaxMipLevels = 16;
constexpr int kStageCount = 2;  // texture stages drawn; later ones stay disabled

struct MipLevel {
  const uint32_t* texels = nullptr;  // A8R8G8B8, row-major
  int32_t width = 0, height = 0;
  float fwidth = 0.0f, fheight = 0.0f;
};

struct SamplerState {
  int levelCount = 0;  // 0: no texture; the texture argument is opaque white
  MipLevel levels[kMaxMipLevels];
  DWORD addressU = 1, addressV = 1;  // D3DTADDRESS_*
  uint32_t border = 0;               // 0xAARRGGBB
  bool magnifyLinear = false, minifyLinear = false;
  DWORD mipFilter = 0;  // D3DTEXF_NONE, POINT or LINEAR
};

struct StageState {
  DWORD colorOp, colorArg1, colorArg2;
  DWORD alphaOp, alphaArg1, alphaArg2;
  int u, v;  // attributes holding the stage's texture coordinates
  SamplerState sampler;
};

struct PixelState {
  int stageCount = 0;  // stages before the first whose colour operation is disabled
  StageState stages[kStageCount];
  float factor[4] = {};  // texture factor, r g b a in 0..255
  bool specular = false;
  bool fog = false;
  float fogColor[3] = {};  // 0..255
  bool alphaTest = false;
  DWORD alphaFunc = 8;  // D3DCMP_*
  int32_t alphaRef = 0;
  bool blend = false;
  DWORD srcBlend = 2, destBlend = 1;  // D3DBLEND_*
  DWORD zFunc = 4;                    // D3DCMP_LESSEQUAL
  bool zWrite = true;
  uint32_t attrsRead = ~0u;  // bit i: attribute i is interpolated (the others are never read)
  ColorFormat format = ColorFormat::k565;
  int depthBits = 16;  // 16 or 24 (D24X8 and D32 keep 24 bits: a float depth holds no more)
};
