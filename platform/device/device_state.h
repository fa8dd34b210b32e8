// The state a device draws with, as the Set* calls leave it (internal).
//
// Render and texture stage states are kept as set, so the Get* calls return
// them; the few the plain paths read on every draw are also kept decoded.
// Defaults are those of a new device: counter-clockwise culling, depth test
// on, lighting on with no ambient, point sampling, identity transforms,
// stage 0 modulating its texture by the diffuse colour, stage 1 disabled.
#pragma once

#include <bit>

#include "platform/device/d3d8.h"

constexpr int kMaxLights = 32;
constexpr int kMaxActiveLights = 8;
constexpr int kMaxTextureStages = 8;
constexpr DWORD kRenderStateCount = 256;
constexpr DWORD kStageStateCount = 29;

struct LightSlot {
  D3DLIGHT8 light{};
  bool defined = false;  // set by SetLight, or given the default light by LightEnable
  bool enabled = false;
};

constexpr D3DMATRIX kIdentityMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct DeviceState {
  DeviceState();

  DWORD Render(DWORD state) const { return renderStates[state]; }
  float RenderFloat(DWORD state) const { return std::bit_cast<float>(renderStates[state]); }
  DWORD Stage(int stage, DWORD type) const { return stageStates[stage][type]; }

  DWORD fvf = 0;  // as set by SetVertexShader
  DWORD renderStates[kRenderStateCount];
  DWORD stageStates[kMaxTextureStages][kStageStateCount];
  // Decoded copies of the states every draw reads.
  DWORD cullMode = D3DCULL_CCW;
  DWORD fillMode = D3DFILL_SOLID;
  bool zEnable = true;
  bool lighting = true;
  D3DCOLOR ambient = 0;
  DWORD magFilter = D3DTEXF_POINT;  // texture stage 0
  DWORD minFilter = D3DTEXF_POINT;
  DWORD mipFilter = D3DTEXF_NONE;
  D3DMATRIX world = kIdentityMatrix;
  D3DMATRIX view = kIdentityMatrix;
  D3DMATRIX projection = kIdentityMatrix;
  LightSlot lights[kMaxLights];
  int enabledLights = 0;
  D3DMATERIAL8 material{};
  Ref<Direct3DBaseTexture8> textures[kMaxTextureStages];
  Ref<Direct3DVertexBuffer8> stream;
  UINT stride = 0;
  Ref<Direct3DIndexBuffer8> indices;
  UINT baseVertex = 0;
};

// Whether the device draws `value` for the render state or the texture
// stage state: every state it does not model, and every value of one it
// cannot draw, is refused (state_rules.cpp).
bool RenderStateAccepted(DWORD state, DWORD value);
bool StageStateAccepted(DWORD stage, DWORD type, DWORD value);
