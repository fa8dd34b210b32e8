// The device's private half (internal): its buffers, its state, the scratch
// arrays a draw reuses, and the draw entry the public methods share.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device/d3d8.h"
#include "platform/device/device_state.h"
#include "platform/device/pipeline.h"
#include "platform/device/raster.h"

constexpr UINT kMaxBackBufferSide = 8192;

struct DeviceImpl {
  D3DPRESENT_PARAMETERS params{};
  int width = 0, height = 0;
  int pitch = 0;                 // pixels per row of both buffers: width rounded up to 8
  std::vector<uint16_t> color;   // R5G6B5
  std::vector<uint16_t> depth;   // empty without a depth buffer
  Viewport viewport{};
  bool inScene = false;
  DeviceState state;

  // Draw scratch, indexed by vertex index - minIndex. Grows to the largest
  // draw seen and is reused; `stamp` marks vertices already transformed by
  // the current draw, so each is transformed once.
  std::vector<PostVertex> post;
  std::vector<uint32_t> stamp;
  uint32_t drawSerial = 0;

  RasterTarget Target() {
    const bool depthTest = state.zEnable && !depth.empty();
    return {color.data(), depthTest ? depth.data() : nullptr, width, height, pitch};
  }
};

struct DrawCall {
  Direct3DVertexBuffer8* vertices;
  UINT stride;
  DWORD fvf;
  Direct3DIndexBuffer8* indices;
  UINT baseVertex;
  UINT minIndex, numVertices, startIndex, primCount;
};

// Validates the whole call, then fetch -> vertex -> clip -> raster. Nothing
// is drawn when any index or byte range is out of bounds.
HRESULT ExecuteDraw(DeviceImpl& device, const DrawCall& call);
