// The Set* calls: each checks its arguments and records the state the next
// draw uses. States this device does not model are accepted and ignored.
#include "platform/device/device_impl.h"
#include "platform/device/fvf.h"

HRESULT Direct3DDevice8::SetVertexShader(DWORD fvf) {
  FvfLayout layout;
  if (!FvfLayoutOf(fvf, &layout)) return D3DERR_INVALIDCALL;
  impl_->state.fvf = fvf;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetRenderState(DWORD state, DWORD value) {
  DeviceState& s = impl_->state;
  switch (state) {
    case D3DRS_ZENABLE: s.zEnable = value != 0; break;
    case D3DRS_CULLMODE:
      if (value < D3DCULL_NONE || value > D3DCULL_CCW) return D3DERR_INVALIDCALL;
      s.cullMode = value;
      break;
    case D3DRS_FILLMODE:
      if (value < D3DFILL_POINT || value > D3DFILL_SOLID) return D3DERR_INVALIDCALL;
      s.fillMode = value;
      break;
    case D3DRS_LIGHTING: s.lighting = value != 0; break;
    case D3DRS_AMBIENT: s.ambient = value; break;
    default: break;
  }
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetTextureStageState(DWORD stage, DWORD type, DWORD value) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  if (stage != 0) return D3D_OK;  // later stages stay disabled
  DeviceState& s = impl_->state;
  switch (type) {
    case D3DTSS_MAGFILTER: s.magFilter = value; break;
    case D3DTSS_MINFILTER: s.minFilter = value; break;
    case D3DTSS_MIPFILTER: s.mipFilter = value; break;
    default: break;
  }
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetTransform(DWORD state, const D3DMATRIX& matrix) {
  constexpr DWORD kTexture0 = 16, kTexture7 = 23, kLastWorld = 511;
  DeviceState& s = impl_->state;
  switch (state) {
    case D3DTS_WORLD: s.world = matrix; return D3D_OK;
    case D3DTS_VIEW: s.view = matrix; return D3D_OK;
    case D3DTS_PROJECTION: s.projection = matrix; return D3D_OK;
    default: break;
  }
  // Texture transforms and the further world matrices of vertex blending
  // exist on the platform but are never used here.
  const bool known = (state >= kTexture0 && state <= kTexture7) || (state > D3DTS_WORLD && state <= kLastWorld);
  return known ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Direct3DDevice8::SetLight(DWORD index, const D3DLIGHT8& light) {
  if (index >= kMaxLights) return D3DERR_INVALIDCALL;
  if (light.Type != D3DLIGHT_POINT && light.Type != D3DLIGHT_SPOT && light.Type != D3DLIGHT_DIRECTIONAL)
    return D3DERR_INVALIDCALL;
  LightSlot& slot = impl_->state.lights[index];
  slot.light = light;
  slot.defined = true;
  return D3D_OK;
}

// Enabling a light that was never set gives it the platform's default: a
// white directional light shining along +z.
HRESULT Direct3DDevice8::LightEnable(DWORD index, int32_t enable) {
  if (index >= kMaxLights) return D3DERR_INVALIDCALL;
  LightSlot& slot = impl_->state.lights[index];
  if (!slot.defined) {
    slot.light = D3DLIGHT8{};
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    slot.light.Direction = {0.0f, 0.0f, 1.0f};
    slot.defined = true;
  }
  slot.enabled = enable != 0;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetMaterial(const D3DMATERIAL8& material) {
  impl_->state.material = material;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetTexture(DWORD stage, Direct3DBaseTexture8* texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  impl_->state.textures[stage] = texture;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetStreamSource(UINT stream, Direct3DVertexBuffer8* buffer, UINT stride) {
  constexpr UINT kMaxStreams = 16;
  if (stream >= kMaxStreams) return D3DERR_INVALIDCALL;
  if (stream != 0) return D3D_OK;  // vertex formats read stream 0 only
  impl_->state.stream = buffer;
  impl_->state.stride = stride;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetIndices(Direct3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  impl_->state.indices = buffer;
  impl_->state.baseVertex = baseVertexIndex;
  return D3D_OK;
}
