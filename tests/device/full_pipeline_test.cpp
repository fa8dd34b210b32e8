// The full pipeline's values where the platform defines them exactly:
// blending, the alpha test's boundary, depth functions and writes, flat
// shading's first vertex, vertex fog, the texture factor, and the lighting
// terms GL cannot show (the spot light's penumbra, the light's range, the
// specular term), worked out by hand.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/device/vertex.h"
#include "tests/device/device_fixture.h"

namespace {

uint16_t To565(D3DCOLOR c) {
  const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return uint16_t((r * 31 + 127) / 255 << 11 | (g * 63 + 127) / 255 << 5 | (b * 31 + 127) / 255);
}

// A 32-bit device with 24-bit depth, cleared to `background`.
struct Fixture32 : DeviceFixture {
  explicit Fixture32(D3DCOLOR background = 0xFF204080) : DeviceFixture(16, 16, true, D3DFMT_A8R8G8B8, D3DFMT_D24X8) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
  }
  HRESULT Square(D3DCOLOR colour, float z = 0.5f) {
    return Draw({At(0, 0, z, colour), At(16, 0, z, colour), At(0, 16, z, colour), At(16, 16, z, colour)},
                {0, 1, 2, 2, 1, 3});
  }
  uint32_t Centre() {
    Present();
    return target.At32(8, 8);
  }
};

TEST(FullPipeline, BlendsSourceAlphaOverTheDestination) {
  // Untextured, the default stage passes the diffuse colour and alpha:
  // 255 * a + d * (1 - a) with a = 128 / 255, per channel, alpha included
  // (128 * a + 255 * (1 - a) = 191.25), rounded.
  Fixture32 f;
  f.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  f.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  f.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  ASSERT_EQ(f.Square(0x80FF0000), D3D_OK);
  EXPECT_EQ(f.Centre(), 0xBF902040u);
  // An untextured stage that reads no texture runs as set: the texture
  // factor's opaque alpha covers the wall.
  Fixture32 g;
  g.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  g.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  g.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  g.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
  ASSERT_EQ(g.Square(0x80FF0000), D3D_OK);
  EXPECT_EQ(g.Centre(), 0xFFFF0000u);
}

TEST(FullPipeline, AlphaTestComparesTheRoundedAlphaWithTheReference) {
  const struct {
    DWORD func;
    bool drawn;
  } cases[] = {{D3DCMP_GREATER, false}, {D3DCMP_GREATEREQUAL, true}, {D3DCMP_EQUAL, true},
               {D3DCMP_LESS, false},    {D3DCMP_NOTEQUAL, false},    {D3DCMP_NEVER, false}};
  for (const auto& c : cases) {
    Fixture32 f;
    f.device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    f.device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    f.device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    f.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(f.Square(0x80FFFFFF), D3D_OK);
    EXPECT_EQ((f.Centre() & 0xFFFFFFu) == 0xFFFFFFu, c.drawn) << "function " << c.func;
    // A failed test writes no depth either.
    EXPECT_EQ(f.device->DepthBuffer32()[8 * f.device->BackBuffer().pitch + 8] == (1u << 24) - 1, !c.drawn);
  }
}

TEST(FullPipeline, DepthFunctionsAndWrites) {
  Fixture32 f;
  f.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
  f.device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  f.device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  ASSERT_EQ(f.Square(0xFFFF0000, 0.5f), D3D_OK);  // farther than 0.25: drawn, depth kept
  EXPECT_EQ(f.Centre(), 0xFFFF0000u);
  const uint32_t quarter = uint32_t(0.25 * 16777215 + 0.5);
  EXPECT_EQ(f.device->DepthBuffer32()[8 * f.device->BackBuffer().pitch + 8], quarter);
  f.device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  ASSERT_EQ(f.Square(0xFF00FF00, 0.125f), D3D_OK);  // nearer: not drawn
  EXPECT_EQ(f.Centre(), 0xFFFF0000u);
  f.device->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL);
  ASSERT_EQ(f.Square(0xFF0000FF, 0.25f), D3D_OK);
  EXPECT_EQ(f.Centre(), 0xFF0000FFu);
}

TEST(FullPipeline, FlatShadingTakesTheFirstVertexColours) {
  // The first vertex of each order; the order turns, the winding stays clockwise.
  const D3DCOLOR colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int first = 0; first < 3; ++first) {
    for (bool wide : {false, true}) {
      DeviceFixture f(16, 16, true, wide ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5, wide ? D3DFMT_D24X8 : D3DFMT_D16);
      f.device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
      const ColorVertex corners[3] = {f.At(0, 0, 0.5f, colours[0]), f.At(32, 0, 0.5f, colours[1]),
                                      f.At(0, 32, 0.5f, colours[2])};
      ASSERT_EQ(f.Draw({corners[first], corners[(first + 1) % 3], corners[(first + 2) % 3]}), D3D_OK);
      for (uint16_t p : f.Frame565()) ASSERT_EQ(p, To565(colours[first])) << first << " " << wide;
    }
  }
}

TEST(FullPipeline, LinearVertexFogMixesTowardsTheFogColour) {
  Fixture32 f;
  f.device->SetRenderState(D3DRS_FOGENABLE, 1);
  f.device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  f.device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(0.25f));
  f.device->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(1.25f));
  f.device->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
  // Camera-space depth 1 (identity transforms): f = (1.25 - 1) / (1.25 - 0.25) = 0.25.
  ASSERT_EQ(f.Square(0xFFFF0000, 1.0f), D3D_OK);
  EXPECT_EQ(f.Centre() & 0xFFFFFFu, 0x4000BFu);  // 255 * 0.25 = 63.75, 255 * 0.75 = 191.25
}

TEST(FullPipeline, TextureFactorAsAnArgument) {
  Fixture32 f;
  f.device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x40123456);
  f.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  f.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  f.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT);
  ASSERT_EQ(f.Square(0xFFFFFFFF), D3D_OK);
  EXPECT_EQ(f.Centre(), 0xBF123456u);
}

// --- Lighting terms by hand ----------------------------------------------------

struct Lit {
  float diffuse[4], specular[3];
};

// The vertex at camera-space `p` with normal `n`, identity transforms, under
// `setup`; white material with the given specular and power.
Lit LightVertex(const std::function<void(DeviceState&)>& setup, D3DVECTOR p, D3DVECTOR n) {
  DeviceState s;
  s.material.Diffuse = {1, 1, 1, 1};
  s.material.Specular = {1, 1, 1, 1};
  s.material.Power = 2;
  setup(s);
  FvfLayout layout;
  EXPECT_TRUE(FvfLayoutOf(D3DFVF_XYZ | D3DFVF_NORMAL, &layout));
  uint8_t bytes[24];
  std::memcpy(bytes, &p, 12);
  std::memcpy(bytes + 12, &n, 12);
  VertexStage stage;
  PrepareVertexStage(s, layout, MakeViewport(16, 16), true, &stage);
  PostVertex v;
  ProcessVertex(stage, bytes, &v);
  Lit out;
  for (int i = 0; i < 4; ++i) out.diffuse[i] = v.clip.attr[(i < 3 ? kAttrR + i : kAttrA)];
  for (int i = 0; i < 3; ++i) out.specular[i] = v.clip.attr[kAttrSpecR + i];
  return out;
}

void AddLight(DeviceState& s, const D3DLIGHT8& l) {
  s.lights[0].light = l;
  s.lights[0].defined = s.lights[0].enabled = true;
}

D3DLIGHT8 PointAtCamera() {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_POINT;
  l.Diffuse = {1, 1, 1, 1};
  l.Range = 10;
  l.Attenuation0 = 1;
  l.Attenuation1 = 0.5f;
  l.Attenuation2 = 0.25f;
  return l;
}

TEST(FullLighting, PointLightAttenuatesAndStopsAtItsRange) {
  // d = 2: 1 / (1 + 0.5 * 2 + 0.25 * 4) = 1 / 3 of full diffuse.
  const Lit near = LightVertex([](DeviceState& s) { AddLight(s, PointAtCamera()); }, {0, 0, 2}, {0, 0, -1});
  EXPECT_NEAR(near.diffuse[0], 255.0f / 3, 0.01f);
  const Lit far = LightVertex(
      [](DeviceState& s) {
        D3DLIGHT8 l = PointAtCamera();
        l.Range = 1.5f;
        AddLight(s, l);
      },
      {0, 0, 2}, {0, 0, -1});
  EXPECT_EQ(far.diffuse[0], 0.0f);
}

TEST(FullLighting, SpotLightFallsOffBetweenItsCones) {
  // The cones: theta 0.4 (inner half-angle 0.2), phi 1.0 (outer 0.5); the
  // vertex 0.35 off the axis, its normal facing the light.
  const float angle = 0.35f;
  const D3DVECTOR p = {2 * std::tan(angle), 0, 2};
  const float len = std::sqrt(p.x * p.x + p.z * p.z);
  const D3DVECTOR n = {-p.x / len, 0, -p.z / len};
  auto spot = [](float falloff) {
    return [falloff](DeviceState& s) {
      D3DLIGHT8 l{};
      l.Type = D3DLIGHT_SPOT;
      l.Diffuse = {1, 1, 1, 1};
      l.Direction = {0, 0, 1};
      l.Range = 10;
      l.Attenuation0 = 1;
      l.Theta = 0.4f;
      l.Phi = 1.0f;
      l.Falloff = falloff;
      AddLight(s, l);
    };
  };
  const float t = (std::cos(angle) - std::cos(0.5f)) / (std::cos(0.2f) - std::cos(0.5f));
  EXPECT_NEAR(LightVertex(spot(1), p, n).diffuse[1], 255 * t, 0.05f);
  EXPECT_NEAR(LightVertex(spot(2), p, n).diffuse[1], 255 * t * t, 0.05f);
  EXPECT_EQ(LightVertex(spot(1), {2 * std::tan(0.6f), 0, 2}, n).diffuse[1], 0.0f);  // outside phi / 2
}

TEST(FullLighting, SpecularHalfVector) {
  // A directional light shining along +z onto a surface facing the camera:
  // with a local viewer H = norm(norm(-P) + L) = N at P = (0, 0, 2), so the
  // whole specular colour; off-centre at P = (2, 0, 2), H leans and
  // N.H = cos(pi / 8), squared by the power of 2.
  auto light = [](bool local) {
    return [local](DeviceState& s) {
      D3DLIGHT8 l{};
      l.Type = D3DLIGHT_DIRECTIONAL;
      l.Specular = {0.5f, 0.5f, 0.5f, 1};
      l.Direction = {0, 0, 1};
      AddLight(s, l);
      s.renderStates[D3DRS_SPECULARENABLE] = 1;
      s.renderStates[D3DRS_LOCALVIEWER] = local;
    };
  };
  EXPECT_NEAR(LightVertex(light(true), {0, 0, 2}, {0, 0, -1}).specular[0], 127.5f, 0.01f);
  const float c = std::cos(3.14159265f / 8);
  EXPECT_NEAR(LightVertex(light(true), {2, 0, 2}, {0, 0, -1}).specular[0], 127.5f * c * c, 0.05f);
  // Without a local viewer the eye is at infinity towards -z: H = N everywhere.
  EXPECT_NEAR(LightVertex(light(false), {2, 0, 2}, {0, 0, -1}).specular[0], 127.5f, 0.01f);
  // Off, there is no specular colour; the diffuse alpha is the material's.
  const Lit off = LightVertex([](DeviceState&) {}, {0, 0, 2}, {0, 0, -1});
  EXPECT_EQ(off.specular[0], 0.0f);
  EXPECT_EQ(off.diffuse[3], 255.0f);
}

}  // namespace

namespace {

// Many small translucent, alpha-tested, fogged triangles over one another
// on a frame of several tiles: blending makes the order within each tile
// matter, which the queue keeps whatever the thread count.
std::vector<uint32_t> RenderBlended(UINT threads) {
  constexpr int kW = 200, kH = 150;
  DeviceFixture f(kW, kH, true, D3DFMT_A8R8G8B8, D3DFMT_D24X8);
  EXPECT_EQ(f.device->SetThreadCount(threads), D3D_OK);
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  f.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  f.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  f.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  f.device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  f.device->SetRenderState(D3DRS_ALPHAREF, 0x20);
  f.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  f.device->SetRenderState(D3DRS_FOGENABLE, 1);
  f.device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
  f.device->SetRenderState(D3DRS_FOGCOLOR, 0x00406080);
  f.device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  uint32_t seed = 4242;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  std::vector<ColorVertex> v;
  for (int t = 0; t < 3000; ++t) {
    const float cx = float(next() % 2100) / 10.0f - 5, cy = float(next() % 1600) / 10.0f - 5;
    const float z = float(next() % 1000) / 1000.0f;
    for (int k = 0; k < 3; ++k)
      v.push_back(f.At(cx + float(next() % 200) / 10.0f, cy + float(next() % 200) / 10.0f, z, (next() << 8) ^ next()));
  }
  std::vector<uint16_t> indices(v.size());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint16_t(i);
  EXPECT_EQ(f.Draw(v, indices), D3D_OK);
  f.Present();
  return f.target.frame32;
}

TEST(FullPipeline, SameBitsForAnyThreadCount) {
  const std::vector<uint32_t> one = RenderBlended(1);
  int drawn = 0;
  for (uint32_t p : one) drawn += p != 0;
  ASSERT_GT(drawn, int(one.size()) / 2);
  for (UINT threads : {2u, 3u, 8u}) EXPECT_EQ(RenderBlended(threads), one) << threads << " threads";
}

}  // namespace
