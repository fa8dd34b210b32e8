/*
 * Builds a windowed device with one 5-6-5 back buffer for the caller's target, and gives null when
 * device creation fails.
 */
#include "platform/device/d3d8.h"

Ref<Direct3DDevice8> CreateOffscreenDevice(UINT width, UINT height, bool depth, PresentTarget* target) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_R5G6B5;
  p.BackBufferCount = 1;
  p.Windowed = 1;
  p.hDeviceWindow = target;
  if (depth) {
    p.EnableAutoDepthStencil = 1;
    // Beside 5-6-5 colour, PlainPixelPath accepts only D16 or no depth; another depth format would
    // send draws through the full pipeline.
    p.AutoDepthStencilFormat = D3DFMT_D16;
  }
  Ref<Direct3DDevice8> device;
  if (FAILED(CreateDirectX8()->Direct3DCreate()->CreateDevice(0, D3DDEVTYPE_HAL, target,
                                                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device)))
    return nullptr;
  return device;
}
