/*
 * Fills in zeroed present parameters and creates a windowed HAL device through the CreateDirectX8,
 * Direct3DCreate and CreateDevice chain; the depth fields stay zero unless `depth` is set.
 */
#include "tests/support/test_device.h"

Ref<Direct3DDevice8> MakeTestDevice(UINT width, UINT height, PresentTarget* target, bool depth) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_R5G6B5;
  p.Windowed = 1;
  p.hDeviceWindow = target;
  if (depth) {
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D16;
  }
  Ref<Direct3DDevice8> device;
  CreateDirectX8()->Direct3DCreate()->CreateDevice(0, D3DDEVTYPE_HAL, target, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                                   &device);
  return device;
}
