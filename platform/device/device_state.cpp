// The Set* and Get* calls: each Set checks its arguments and records the
// state the next draw uses; a state or value this device does not draw is
// refused (state_rules.cpp), never ignored.
#include <cmath>

#include "platform/device/device_impl.h"
#include "platform/device/fvf.h"

// Checks and stores the device state that later draws read from impl_->state. A call that is
// refused returns before it writes anything, so the previous state stays in force. Render and
// stage states are stored raw and some are decoded beside them, so both copies have to change
// together. Nothing here flushes the queue: a draw takes its raster state and textures into its
// batch when it is made, so later changes do not reach triangles already queued.
HRESULT Direct3DDevice8::SetVertexShader(DWORD fvf) {
  FvfLayout layout;
  // The layout only serves as a validity test here; ValidateDraw works it out again from the draw
  // call's fvf.
  if (!FvfLayoutOf(fvf, &layout)) return D3DERR_INVALIDCALL;
  impl_->state.fvf = fvf;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetRenderState(DWORD state, DWORD value) {
  if (!RenderStateAccepted(state, value)) return D3DERR_INVALIDCALL;
  DeviceState& s = impl_->state;
  s.renderStates[state] = value;
  // States without a case, such as D3DRS_SHADEMODE, are read from renderStates through Render().
  switch (state) {
    case D3DRS_ZENABLE: s.zEnable = value != 0; break;
    case D3DRS_CULLMODE: s.cullMode = value; break;
    case D3DRS_FILLMODE: s.fillMode = value; break;
    case D3DRS_LIGHTING: s.lighting = value != 0; break;
    case D3DRS_AMBIENT: s.ambient = value; break;
    default: break;
  }
  return D3D_OK;
}

HRESULT Direct3DDevice8::GetRenderState(DWORD state, DWORD* value) const {
  // The range test must precede the lookup of the stored value. Passing that value through
  // RenderStateAccepted again makes a state the device does not model fail here as it does in
  // SetRenderState.
  if (!value || state >= kRenderStateCount || !RenderStateAccepted(state, impl_->state.renderStates[state]))
    return D3DERR_INVALIDCALL;
  *value = impl_->state.renderStates[state];
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetTextureStageState(DWORD stage, DWORD type, DWORD value) {
  if (stage >= kMaxTextureStages || type >= kStageStateCount || !StageStateAccepted(stage, type, value))
    return D3DERR_INVALIDCALL;
  DeviceState& s = impl_->state;
  s.stageStates[stage][type] = value;
  // The decoded filters belong to stage 0; the other stages have only their raw values.
  if (stage != 0) return D3D_OK;
  switch (type) {
    case D3DTSS_MAGFILTER: s.magFilter = value; break;
    case D3DTSS_MINFILTER: s.minFilter = value; break;
    case D3DTSS_MIPFILTER: s.mipFilter = value; break;
    default: break;
  }
  return D3D_OK;
}

HRESULT Direct3DDevice8::GetTextureStageState(DWORD stage, DWORD type, DWORD* value) const {
  if (!value || stage >= kMaxTextureStages || type >= kStageStateCount ||
      !StageStateAccepted(stage, type, impl_->state.stageStates[stage][type]))
    return D3DERR_INVALIDCALL;
  *value = impl_->state.stageStates[stage][type];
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
  // These matrices are accepted but not stored: 16 to 23 return D3D_OK, while 24 lies in neither
  // range and is refused.
  return known ? D3D_OK : D3DERR_INVALIDCALL;
}

namespace {

bool Finite(float v) { return std::isfinite(v); }

// What the platform asks of a light: a known type, a range and attenuation
// that are not negative, and a cone with 0 <= theta <= phi <= pi.
bool LightAccepted(const D3DLIGHT8& l) {
  if (l.Type != D3DLIGHT_POINT && l.Type != D3DLIGHT_SPOT && l.Type != D3DLIGHT_DIRECTIONAL) return false;
  const float values[] = {l.Range,       l.Falloff,     l.Attenuation0, l.Attenuation1, l.Attenuation2,
                          l.Theta,       l.Phi,         l.Position.x,   l.Position.y,   l.Position.z,
                          l.Direction.x, l.Direction.y, l.Direction.z};
  // This has to come before the range tests: a NaN compares false with everything, so `l.Range <
  // 0.0f` would let it through.
  for (float v : values)
    if (!Finite(v)) return false;
  if (l.Type == D3DLIGHT_DIRECTIONAL) return true;
  if (l.Range < 0.0f || l.Attenuation0 < 0.0f || l.Attenuation1 < 0.0f || l.Attenuation2 < 0.0f) return false;
  constexpr float kPi = 3.14159265358979f;
  // Only spot lights have their cone checked: theta 0.5 with phi 0.4 is refused for a spot and
  // accepted for a point light.
  return l.Type != D3DLIGHT_SPOT || (l.Theta >= 0.0f && l.Theta <= l.Phi && l.Phi <= kPi);
}

}  // namespace

HRESULT Direct3DDevice8::SetLight(DWORD index, const D3DLIGHT8& light) {
  if (index >= kMaxLights || !LightAccepted(light)) return D3DERR_INVALIDCALL;
  // The slot's enabled flag is left alone, so replacing a light that is on keeps it on and
  // enabledLights stays right.
  LightSlot& slot = impl_->state.lights[index];
  slot.light = light;
  slot.defined = true;
  return D3D_OK;
}

HRESULT Direct3DDevice8::GetLight(DWORD index, D3DLIGHT8* light) const {
  if (!light || index >= kMaxLights || !impl_->state.lights[index].defined) return D3DERR_INVALIDCALL;
  *light = impl_->state.lights[index].light;
  return D3D_OK;
}

// Enabling a light that was never set gives it the platform's default: a
// white directional light shining along +z. At most eight are on at once.
HRESULT Direct3DDevice8::LightEnable(DWORD index, int32_t enable) {
  if (index >= kMaxLights) return D3DERR_INVALIDCALL;
  DeviceState& s = impl_->state;
  LightSlot& slot = s.lights[index];
  const bool on = enable != 0;
  // Only a light going from off to on can exceed the limit; enabling one that is already on
  // succeeds even with eight on.
  if (on && !slot.enabled && s.enabledLights >= kMaxActiveLights) return D3DERR_INVALIDCALL;
  // This runs for a disable too, so GetLight succeeds afterwards on a light that was never set.
  if (!slot.defined) {
    slot.light = D3DLIGHT8{};
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    slot.light.Direction = {0.0f, 0.0f, 1.0f};
    slot.defined = true;
  }
  // Needs the old flag, so it comes before the assignment: off to on adds 1, on to off subtracts
  // 1, no change adds 0.
  s.enabledLights += int(on) - int(slot.enabled);
  slot.enabled = on;
  return D3D_OK;
}

HRESULT Direct3DDevice8::GetLightEnable(DWORD index, int32_t* enable) const {
  if (!enable || index >= kMaxLights || !impl_->state.lights[index].defined) return D3DERR_INVALIDCALL;
  *enable = impl_->state.lights[index].enabled ? 1 : 0;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetMaterial(const D3DMATERIAL8& material) {
  impl_->state.material = material;
  return D3D_OK;
}

HRESULT Direct3DDevice8::GetMaterial(D3DMATERIAL8* material) const {
  if (!material) return D3DERR_INVALIDCALL;
  *material = impl_->state.material;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetTexture(DWORD stage, Direct3DBaseTexture8* texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  // A queued batch that reads the texture holds its own reference, so replacing it here does not
  // disturb pending draws.
  impl_->state.textures[stage] = texture;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetStreamSource(UINT stream, Direct3DVertexBuffer8* buffer, UINT stride) {
  constexpr UINT kMaxStreams = 16;
  if (stream >= kMaxStreams) return D3DERR_INVALIDCALL;
  // Streams 1 to 15 succeed without being recorded.
  if (stream != 0) return D3D_OK;  // vertex formats read stream 0 only
  impl_->state.stream = buffer;
  // The stride is not compared with the vertex format here, as either may still change;
  // ValidateDraw does that for each draw.
  impl_->state.stride = stride;
  return D3D_OK;
}

HRESULT Direct3DDevice8::SetIndices(Direct3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  impl_->state.indices = buffer;
  // Added to each index when the vertex is fetched: base 100 and index 5 read vertex 105. Scratch
  // slots leave it out and count from minIndex.
  impl_->state.baseVertex = baseVertexIndex;
  return D3D_OK;
}
