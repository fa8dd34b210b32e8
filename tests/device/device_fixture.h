// A small device for tests, with a present target that keeps the last frame,
// and helpers to draw triangles given in screen pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/device/d3d8.h"

// Keeps a copy of every presented frame, row padding removed.
class RecordingTarget : public PresentTarget {
 public:
  void PresentFrame(const uint16_t* pixels, int w, int h, int p) override {
    width = w;
    height = h;
    pitch = p;
    frame.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
      std::memcpy(&frame[size_t(y) * size_t(w)], pixels + size_t(y) * size_t(p), size_t(w) * 2);
    ++frames;
  }
  void PresentFrame32(const uint32_t* pixels, int w, int h, int p) override {
    width = w;
    height = h;
    pitch = p;
    frame32.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
      std::memcpy(&frame32[size_t(y) * size_t(w)], pixels + size_t(y) * size_t(p), size_t(w) * 4);
    ++frames;
  }
  uint16_t At(int x, int y) const { return frame[size_t(y) * size_t(width) + size_t(x)]; }
  uint32_t At32(int x, int y) const { return frame32[size_t(y) * size_t(width) + size_t(x)]; }

  std::vector<uint16_t> frame;    // R5G6B5 frames
  std::vector<uint32_t> frame32;  // 32-bit frames
  int width = 0, height = 0, pitch = 0, frames = 0;
};

// Position, colour, one texture coordinate pair.
struct ColorVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

constexpr uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F, kWhite565 = 0xFFFF;

inline D3DPRESENT_PARAMETERS TestParameters(UINT width, UINT height, bool depth, DWORD colorFormat = D3DFMT_R5G6B5,
                                            DWORD depthFormat = D3DFMT_D16) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = colorFormat;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.Windowed = 1;
  p.EnableAutoDepthStencil = depth ? 1 : 0;
  p.AutoDepthStencilFormat = depthFormat;
  return p;
}

class DeviceFixture {
 public:
  explicit DeviceFixture(int width = 64, int height = 64, bool depth = true, DWORD colorFormat = D3DFMT_R5G6B5,
                         DWORD depthFormat = D3DFMT_D16)
      : width_(width), height_(height) {
    D3DPRESENT_PARAMETERS p = TestParameters(UINT(width), UINT(height), depth, colorFormat, depthFormat);
    p.hDeviceWindow = &target;
    Ref<Direct3D8> d3d = CreateDirectX8()->Direct3DCreate();
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    device->SetVertexShader(kColorFvf);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0), 0, 1.0f, 0);
  }

  // A vertex at screen pixel (sx, sy) with depth z, for identity transforms.
  ColorVertex At(float sx, float sy, float z, D3DCOLOR color, float u = 0, float v = 0) const {
    return {sx * 2.0f / float(width_) - 1.0f, 1.0f - sy * 2.0f / float(height_), z, color, u, v};
  }

  // Uploads and draws a triangle list inside its own scene.
  HRESULT Draw(const std::vector<ColorVertex>& vertices, std::vector<uint16_t> indices = {}) {
    if (indices.empty())
      for (size_t i = 0; i < vertices.size(); ++i) indices.push_back(uint16_t(i));
    HRESULT hr = Upload(vertices.data(), UINT(vertices.size() * sizeof(ColorVertex)), indices);
    if (FAILED(hr)) return hr;
    device->SetStreamSource(0, vb.get(), sizeof(ColorVertex));
    device->BeginScene();
    hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()), 0, UINT(indices.size() / 3));
    device->EndScene();
    return hr;
  }

  HRESULT Upload(const void* vertices, UINT vertexBytes, const std::vector<uint16_t>& indices) {
    HRESULT hr = device->CreateVertexBuffer(vertexBytes, 0, kColorFvf, D3DPOOL_MANAGED, &vb);
    if (SUCCEEDED(hr)) hr = D3DVertexBuffer8SetData(vb.get(), 0, vertexBytes, 0, vertices);
    const UINT indexBytes = UINT(indices.size() * 2);
    if (SUCCEEDED(hr)) hr = device->CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    if (SUCCEEDED(hr)) hr = D3DIndexBuffer8SetData(ib.get(), 0, indexBytes, 0, indices.data());
    if (SUCCEEDED(hr)) hr = device->SetIndices(ib.get(), 0);
    return hr;
  }

  // Presents and returns the pixel at (x, y) of the presented frame.
  uint16_t Pixel(int x, int y) {
    Present();
    return target.At(x, y);
  }
  void Present() { device->Present(nullptr, nullptr, nullptr, nullptr); }
  // The presented frame as 5-6-5, whatever the back buffer's format (32-bit
  // colours rounded as the device rounds them).
  std::vector<uint16_t> Frame565() {
    Present();
    if (target.frame32.empty()) return target.frame;
    std::vector<uint16_t> out;
    for (uint32_t c : target.frame32) {
      const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      out.push_back(uint16_t((r * 31 + 127) / 255 << 11 | (g * 63 + 127) / 255 << 5 | (b * 31 + 127) / 255));
    }
    return out;
  }
  int CountPixels(uint16_t value) {
    Present();
    int n = 0;
    for (uint16_t p : target.frame) n += p == value;
    return n;
  }

  RecordingTarget target;
  Ref<Direct3DDevice8> device;
  Ref<Direct3DVertexBuffer8> vb;
  Ref<Direct3DIndexBuffer8> ib;

 private:
  int width_, height_;
};

// 5-6-5 back to 8 bits per channel, for comparisons with a tolerance.
inline void Unpack565(uint16_t p, int rgb[3]) {
  rgb[0] = ((p >> 11) & 31) * 255 / 31;
  rgb[1] = ((p >> 5) & 63) * 255 / 63;
  rgb[2] = (p & 31) * 255 / 31;
}
