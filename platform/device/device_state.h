// The state a device draws with, as the Set* calls leave it (internal).
//
// Defaults are those of a new device: counter-clockwise culling, depth test
// on, lighting on with no ambient, point sampling, identity transforms.
#pragma once

#include "platform/device/d3d8.h"

constexpr int kMaxLights = 32;
constexpr int kMaxTextureStages = 8;

struct LightSlot {
  D3DLIGHT8 light{};
  bool defined = false;  // set by SetLight, or given the default light by LightEnable
  bool enabled = false;
};

constexpr D3DMATRIX kIdentityMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct DeviceState {
  DWORD fvf = 0;  // as set by SetVertexShader
  DWORD cullMode = D3DCULL_CCW;
  DWORD fillMode = D3DFILL_SOLID;
  bool zEnable = true;
  bool lighting = true;
  D3DCOLOR ambient = 0;
  DWORD magFilter = D3DTEXF_POINT;  // texture stage 0; later stages are disabled
  DWORD minFilter = D3DTEXF_POINT;
  DWORD mipFilter = D3DTEXF_NONE;
  D3DMATRIX world = kIdentityMatrix;
  D3DMATRIX view = kIdentityMatrix;
  D3DMATRIX projection = kIdentityMatrix;
  LightSlot lights[kMaxLights];
  D3DMATERIAL8 material{};
  Ref<Direct3DBaseTexture8> textures[kMaxTextureStages];
  Ref<Direct3DVertexBuffer8> stream;
  UINT stride = 0;
  Ref<Direct3DIndexBuffer8> indices;
  UINT baseVertex = 0;
};
