// The pipeline of one indexed draw: validate -> fetch + vertex -> clip -> raster.
#include <cstring>
#include <new>

#include "platform/device/clip.h"
#include "platform/device/device_impl.h"
#include "platform/device/fvf.h"
#include "platform/device/vertex.h"

namespace {

uint32_t IndexSize(const Direct3DIndexBuffer8& b) {
  return b.format == D3DFMT_INDEX16 ? 2 : b.format == D3DFMT_INDEX32 ? 4 : 0;
}

// Everything that can be checked before looking at the indices themselves.
HRESULT ValidateDraw(const DeviceImpl& d, const DrawCall& c, FvfLayout* layout) {
  if (!d.inScene || !c.vertices || !c.indices) return D3DERR_INVALIDCALL;
  if (!FvfLayoutOf(c.fvf, layout) || c.stride < layout->size) return D3DERR_INVALIDCALL;
  const uint32_t indexSize = IndexSize(*c.indices);
  if (indexSize == 0) return D3DERR_INVALIDCALL;
  const uint64_t indexCount = c.indices->bytes.size() / indexSize;
  if (uint64_t(c.startIndex) + uint64_t(c.primCount) * 3 > indexCount) return D3DERR_INVALIDCALL;
  if (c.primCount == 0) return D3D_OK;
  if (c.numVertices == 0) return D3DERR_INVALIDCALL;
  // The last vertex the index range allows must lie wholly inside the buffer.
  const uint64_t last = uint64_t(c.baseVertex) + c.minIndex + c.numVertices - 1;
  const uint64_t bytes = c.vertices->bytes.size();
  if (bytes < layout->size || last > (bytes - layout->size) / c.stride) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT ReserveScratch(DeviceImpl& d, UINT vertexCount) {
  if (d.post.size() >= vertexCount) return D3D_OK;
  try {
    d.post.resize(vertexCount);
    d.stamp.resize(vertexCount, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

uint32_t NextSerial(DeviceImpl& d) {
  if (++d.drawSerial == 0) {
    std::memset(d.stamp.data(), 0, d.stamp.size() * sizeof d.stamp[0]);
    d.drawSerial = 1;
  }
  return d.drawSerial;
}

template <class Index>
uint32_t IndexAt(const uint8_t* indices, size_t i) {
  Index v;
  std::memcpy(&v, indices + i * sizeof(Index), sizeof v);
  return v;
}

// Checks every index against the range the call declared, transforming each
// referenced vertex once on the way.
template <class Index>
HRESULT FetchAndTransform(DeviceImpl& d, const DrawCall& c, const VertexStage& stage) {
  const uint8_t* indices = c.indices->bytes.data() + size_t(c.startIndex) * sizeof(Index);
  const uint8_t* vertices = c.vertices->bytes.data();
  const size_t count = size_t(c.primCount) * 3;
  const uint32_t serial = NextSerial(d);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t index = IndexAt<Index>(indices, i);
    const uint32_t slot = index - c.minIndex;
    if (index < c.minIndex || slot >= c.numVertices) return D3DERR_INVALIDCALL;
    if (d.stamp[slot] == serial) continue;
    d.stamp[slot] = serial;
    ProcessVertex(stage, vertices + (uint64_t(c.baseVertex) + index) * c.stride, &d.post[slot]);
  }
  return D3D_OK;
}

void DrawClipped(const RasterTarget& target, const RasterState& raster, const PixelRect& rect, const Viewport& vp,
                 const PostVertex& a, const PostVertex& b, const PostVertex& c, uint32_t planes) {
  ClipVertex polygon[kMaxClipVertices];
  const int count = ClipTriangle(a.clip, b.clip, c.clip, planes, vp.guard, polygon);
  ScreenVertex screen[kMaxClipVertices];
  for (int i = 0; i < count; ++i)
    if (!ProjectVertex(polygon[i], vp, &screen[i])) return;
  for (int i = 1; i + 1 < count; ++i) DrawTriangle(target, raster, rect, screen[0], screen[i], screen[i + 1]);
}

template <class Index>
void DrawTriangles(DeviceImpl& d, const DrawCall& c, const RasterState& raster) {
  const RasterTarget target = d.Target();
  const PixelRect rect{0, 0, d.width, d.height};
  const uint8_t* indices = c.indices->bytes.data() + size_t(c.startIndex) * sizeof(Index);
  for (size_t t = 0; t < c.primCount; ++t) {
    const PostVertex& a = d.post[IndexAt<Index>(indices, 3 * t) - c.minIndex];
    const PostVertex& b = d.post[IndexAt<Index>(indices, 3 * t + 1) - c.minIndex];
    const PostVertex& e = d.post[IndexAt<Index>(indices, 3 * t + 2) - c.minIndex];
    if (a.outcode & b.outcode & e.outcode & kOutsideView) continue;
    const uint32_t any = a.outcode | b.outcode | e.outcode;
    if (any & kOutInvalid) continue;
    if (any & kNeedsClip)
      DrawClipped(target, raster, rect, d.viewport, a, b, e, any);
    else
      DrawTriangle(target, raster, rect, a.screen, b.screen, e.screen);
  }
}

}  // namespace

HRESULT ExecuteDraw(DeviceImpl& d, const DrawCall& call) {
  FvfLayout layout;
  HRESULT hr = ValidateDraw(d, call, &layout);
  if (FAILED(hr) || call.primCount == 0) return hr;
  if (FAILED(hr = ReserveScratch(d, call.numVertices))) return hr;

  VertexStage stage;
  PrepareVertexStage(d.state, layout, d.viewport, &stage);
  const bool wide = call.indices->format == D3DFMT_INDEX32;
  hr = wide ? FetchAndTransform<uint32_t>(d, call, stage) : FetchAndTransform<uint16_t>(d, call, stage);
  if (FAILED(hr)) return hr;

  const DeviceState& s = d.state;
  const RasterState raster = MakeRasterState(s.cullMode, s.textures[0].get(), s.magFilter, s.minFilter);
  if (wide)
    DrawTriangles<uint32_t>(d, call, raster);
  else
    DrawTriangles<uint16_t>(d, call, raster);
  return D3D_OK;
}
