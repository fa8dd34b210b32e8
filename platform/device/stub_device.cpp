// Placeholder until the pipeline lands: every call succeeds and draws nothing.
#include <algorithm>
#include "platform/device/d3d8.h"

// Stands in for a device: it owns a buffer of 16-bit pixels sized once from the presentation
// parameters, which Present hands to the window and BackBuffer exposes. State, scene and draw
// calls ignore their arguments and report success. Vertex and index buffers are real objects, and
// the two SetData functions copy bytes into them after a bounds check. Callers get here through
// CreateDirectX8, Direct3DCreate and CreateDevice, in that order.
struct DeviceImpl {
  D3DPRESENT_PARAMETERS params;
  std::vector<uint16_t> color;
};

Direct3DDevice8::Direct3DDevice8(const D3DPRESENT_PARAMETERS& p) : impl_(new DeviceImpl{p, {}}) {
  // The width is widened before the product, so it is computed as size_t. A 640 x 480 back buffer
  // gives 307200 pixels, all zero.
  impl_->color.assign(size_t(p.BackBufferWidth) * p.BackBufferHeight, 0);
}
Direct3DDevice8::~Direct3DDevice8() = default;
HRESULT Direct3DDevice8::SetVertexShader(DWORD) { return D3D_OK; }
HRESULT Direct3DDevice8::SetRenderState(DWORD, DWORD) { return D3D_OK; }
HRESULT Direct3DDevice8::SetTextureStageState(DWORD, DWORD, DWORD) { return D3D_OK; }
HRESULT Direct3DDevice8::SetTransform(DWORD, const D3DMATRIX&) { return D3D_OK; }
HRESULT Direct3DDevice8::SetLight(DWORD, const D3DLIGHT8&) { return D3D_OK; }
HRESULT Direct3DDevice8::LightEnable(DWORD, int32_t) { return D3D_OK; }
HRESULT Direct3DDevice8::SetMaterial(const D3DMATERIAL8&) { return D3D_OK; }
HRESULT Direct3DDevice8::SetTexture(DWORD, Direct3DBaseTexture8*) { return D3D_OK; }
// Only the length and vertex format reach the buffer; usage and pool are ignored. The out pointer
// is written unconditionally and must not be null.
HRESULT Direct3DDevice8::CreateVertexBuffer(UINT length, DWORD, DWORD fvf, DWORD, Ref<Direct3DVertexBuffer8>* out) {
  *out = Ref<Direct3DVertexBuffer8>::Adopt(new Direct3DVertexBuffer8(length, fvf));
  return D3D_OK;
}
HRESULT Direct3DDevice8::CreateIndexBuffer(UINT length, DWORD, DWORD format, DWORD, Ref<Direct3DIndexBuffer8>* out) {
  *out = Ref<Direct3DIndexBuffer8>::Adopt(new Direct3DIndexBuffer8(length, format));
  return D3D_OK;
}
HRESULT Direct3DDevice8::Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) { return D3D_OK; }
HRESULT Direct3DDevice8::BeginScene() { return D3D_OK; }
HRESULT Direct3DDevice8::EndScene() { return D3D_OK; }
HRESULT Direct3DDevice8::SetStreamSource(UINT, Direct3DVertexBuffer8*, UINT) { return D3D_OK; }
HRESULT Direct3DDevice8::SetIndices(Direct3DIndexBuffer8*, UINT) { return D3D_OK; }
HRESULT Direct3DDevice8::DrawIndexedPrimitive(DWORD, UINT, UINT, UINT, UINT) { return D3D_OK; }
HRESULT Direct3DDevice8::Present(const RECT*, const RECT*, HWND, const void*) {
  const auto& p = impl_->params;
  // Without a device window nothing is shown, yet the call succeeds. The rectangles and the
  // override window are ignored. Rows are stored back to back, so the last argument repeats the
  // width.
  if (p.hDeviceWindow)
    p.hDeviceWindow->PresentFrame(impl_->color.data(), int(p.BackBufferWidth), int(p.BackBufferHeight),
                                  int(p.BackBufferWidth));
  return D3D_OK;
}
HRESULT Direct3DDevice8::DrawIndexedWithFormat(Direct3DVertexBuffer8*, UINT, DWORD, Direct3DIndexBuffer8*, UINT, UINT,
                                               UINT, UINT) {
  return D3D_OK;
}
BackBufferView Direct3DDevice8::BackBuffer() {
  const auto& p = impl_->params;
  // The view points into the device's own pixels, so it must not outlive the device.
  return {impl_->color.data(), int(p.BackBufferWidth), int(p.BackBufferHeight), int(p.BackBufferWidth)};
}
// There is no depth storage; a caller has to test for null before reading.
const uint16_t* Direct3DDevice8::DepthBuffer() const { return nullptr; }
// Does not follow BeginScene and EndScene.
bool Direct3DDevice8::InScene() const { return true; }

HRESULT Direct3D8::CheckDeviceFormat(UINT, DWORD, DWORD, DWORD, DWORD, DWORD) { return D3D_OK; }
// The window argument is ignored: Present uses the one in params, which must not be null.
HRESULT Direct3D8::CreateDevice(UINT, DWORD, HWND, DWORD, D3DPRESENT_PARAMETERS* params, Ref<Direct3DDevice8>* out) {
  *out = Ref<Direct3DDevice8>::Adopt(new Direct3DDevice8(*params));
  return D3D_OK;
}
Ref<Direct3D8> DirectX8::Direct3DCreate() { return Ref<Direct3D8>::Adopt(new Direct3D8()); }
Ref<DirectX8> CreateDirectX8() { return Ref<DirectX8>::Adopt(new DirectX8()); }

HRESULT D3DVertexBuffer8SetData(Direct3DVertexBuffer8* b, UINT offset, UINT size, DWORD, const void* data) {
  // Testing the offset first keeps the subtraction from wrapping, where offset + size could
  // overflow. With 100 bytes stored, offset 90 and size 20 fail because only 10 remain; offset 100
  // with size 0 passes.
  if (!b || offset > b->bytes.size() || size > b->bytes.size() - offset) return D3DERR_INVALIDCALL;
  std::copy_n(static_cast<const uint8_t*>(data), size, b->bytes.data() + offset);
  return D3D_OK;
}
HRESULT D3DIndexBuffer8SetData(Direct3DIndexBuffer8* b, UINT offset, UINT size, DWORD, const void* data) {
  // The same overflow-free check as for vertex data; a refused call leaves the buffer untouched.
  if (!b || offset > b->bytes.size() || size > b->bytes.size() - offset) return D3DERR_INVALIDCALL;
  std::copy_n(static_cast<const uint8_t*>(data), size, b->bytes.data() + offset);
  return D3D_OK;
}
