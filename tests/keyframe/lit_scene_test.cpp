// A mesh file drawn as keyframe_mesh draws it: lit by one directional light
// and the global ambient, one subset per material, the textured subset
// modulated by its texture, the untextured one in its material colour.
#include <gtest/gtest.h>

#include <cmath>

#include "keyframe_mesh/keyframe.h"
#include "platform/device/d3d8.h"
#include "tests/keyframe/fixtures.h"

namespace {

struct Recorder : PresentTarget {
  void PresentFrame(const uint16_t* p, int w, int h, int pitch) override {
    pixels.assign(p, p + size_t(pitch) * h);
    width = w;
    this->pitch = pitch;
  }
  void PresentFrame32(const uint32_t*, int, int, int) override { ADD_FAILURE() << "a 5-6-5 device presents 16 bits"; }
  uint16_t At(int x, int y) const { return pixels[size_t(y) * pitch + x]; }
  std::vector<uint16_t> pixels;
  int width = 0, pitch = 0;
};

// Channel values of a 5-6-5 pixel, widened to 8 bits.
void Widen(uint16_t p, int* r, int* g, int* b) {
  const int r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
  *r = r5 << 3 | r5 >> 2;
  *g = g6 << 2 | g6 >> 4;
  *b = b5 << 3 | b5 >> 2;
}

TEST(LitScene, TexturedAndUntexturedSubsetsMatchHandComputedColours) {
  const auto dir = fixtures::FreshDirectory("lit_scene");
  fixtures::WriteFile(dir / "quad.x", fixtures::QuadMesh("plain.bmp"));
  fixtures::WriteFile(dir / "plain.bmp", fixtures::PlainBmp(200, 100, 50));

  Recorder screen;
  Ref<Direct3DDevice8> device = CreateOffscreenDevice(64, 64, true, &screen);
  ASSERT_TRUE(device);
  Ref<D3DX8> d3dx = CreateD3DX8();
  std::string problem;
  const KeyFrame quad =
      LoadKeyFrame(d3dx.get(), device.get(), (dir / "quad.x").string(), dir.string() + "/", 0, &problem);
  ASSERT_TRUE(IsComplete(quad, 4)) << problem;

  // The quad (x -1..1, y 0..2, facing -z) seen head-on from z = -5; the light
  // travels +z at half strength, so N.L = 1 everywhere.
  D3DMATRIX world, view, projection;
  D3DXMatrixIdentity(&world);
  const D3DVECTOR eye{0, 1, -5}, at{0, 1, 0}, up{0, 1, 0};
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, 3.1415927f / 4, 1.0f, 0.1f, 100.0f);
  device->SetTransform(D3DTS_WORLD, world);
  device->SetTransform(D3DTS_VIEW, view);
  device->SetTransform(D3DTS_PROJECTION, projection);
  device->SetRenderState(D3DRS_LIGHTING, 1);
  device->SetRenderState(D3DRS_AMBIENT, 0x00404040);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  light.Direction = {0, 0, 1};
  device->SetLight(0, light);
  device->LightEnable(0, 1);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);

  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->BeginScene();
  for (int32_t i = 0; i < quad.MaterialCount; ++i) {
    device->SetMaterial(quad.Materials[i]);
    device->SetTexture(0, quad.Textures[i].get());
    ASSERT_EQ(quad.Mesh->DrawSubset(i), D3D_OK);
  }
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);

  // Per channel: Ma * Ga + Md * Ld * (N.L), with Ma = Md (copied on load).
  const double ga = 64.0 / 255.0, ld = 0.5;
  const struct {
    const char* what;
    int x, y;         // a pixel well inside the subset's triangle
    double md[3];     // material diffuse
    double texel[3];  // 1 where untextured
  } cases[] = {
      {"textured subset: lit white times the texel", 24, 24, {1, 1, 1}, {200 / 255.0, 100 / 255.0, 50 / 255.0}},
      {"untextured subset: its material colour, lit", 40, 40, {0.5, 0.25, 0}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    int got[3];
    Widen(screen.At(c.x, c.y), &got[0], &got[1], &got[2]);
    for (int ch = 0; ch < 3; ++ch) {
      const double lit = std::min(1.0, c.md[ch] * ga + c.md[ch] * ld);
      const double expected = 255.0 * lit * c.texel[ch];
      // One step of the 5- or 6-bit channel, for the rounding on the way.
      EXPECT_NEAR(got[ch], expected, ch == 1 ? 4.5 : 8.5) << c.what << ", channel " << ch;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
