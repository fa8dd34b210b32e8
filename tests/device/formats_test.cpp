// Back-buffer and depth formats: X8R8G8B8 and A8R8G8B8 beside R5G6B5, D24X8
// and D32 beside D16. A 32-bit frame holds the 8-bit colours the 5-6-5 one
// rounds, so the same scene in every format reduces to the same 5-6-5 bits.
#include <gtest/gtest.h>

#include <vector>

#include "tests/device/device_fixture.h"

namespace {

// Runs the same drawing and clearing calls on devices built with different colour and depth
// formats. One group of checks renders a fixed pseudo-random scene per format and compares the
// frames after reduction to 5-6-5. The others read the raw colour and depth storage, or draw
// surfaces so close that the depth precision decides the winner. Each case builds its own device,
// so no render state or pixels carry over between formats.
struct Format {
  DWORD color, depth;
};

// The first entry is the reference frame for the scene comparison. The last pairs 32-bit colour
// with 16-bit depth, so the two choices are also tested apart.
constexpr Format kFormats[] = {{D3DFMT_R5G6B5, D3DFMT_D16},
                               {D3DFMT_X8R8G8B8, D3DFMT_D24X8},
                               {D3DFMT_A8R8G8B8, D3DFMT_D32},
                               {D3DFMT_X8R8G8B8, D3DFMT_D16}};

Ref<Direct3DTexture8> Checker() {
  Ref<Direct3DTexture8> t = MakeRef<Direct3DTexture8>();
  t->levels.resize(1);
  t->levels[0].width = 16;
  t->levels[0].height = 8;
  for (uint32_t i = 0; i < 16 * 8; ++i) t->levels[0].texels.push_back(0xFF000000u | (i * 0x0A1B2Cu & 0xFFFFFFu));
  return t;
}

// Overlapping triangles at scattered depths, untextured, point-sampled,
// bilinear and with mixed filters, in one frame.
std::vector<uint16_t> RenderScene(const Format& format) {
  constexpr int kW = 97, kH = 75;
  DeviceFixture f(kW, kH, true, format.color, format.depth);
  const Ref<Direct3DTexture8> texture = Checker();
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
  uint32_t seed = 99;
  // The seed restarts in every call, so each format gets identical triangles. Several calls to
  // next() share one argument list below, and C++ leaves their order open, so frames are
  // comparable only within one build.
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  const DWORD filters[4][2] = {
      {0, 0}, {D3DTEXF_POINT, D3DTEXF_POINT}, {D3DTEXF_LINEAR, D3DTEXF_LINEAR}, {D3DTEXF_LINEAR, D3DTEXF_POINT}};
  for (int pass = 0; pass < 4; ++pass) {
    f.device->SetTexture(0, pass == 0 ? nullptr : texture.get());
    if (pass > 0) {
      f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, filters[pass][0]);
      f.device->SetTextureStageState(0, D3DTSS_MINFILTER, filters[pass][1]);
    }
    std::vector<ColorVertex> v;
    for (int t = 0; t < 60; ++t) {
      const float cx = float(next() % 1000) / 10.0f, cy = float(next() % 780) / 10.0f;
      // One depth serves the whole triangle, in steps of 0.001. That is about 65 steps of a 16-bit
      // buffer, so different depths stay distinct and every format picks the same winner.
      const float z = float(next() % 1000) / 1000.0f;
      for (int k = 0; k < 3; ++k)
        v.push_back(f.At(cx + float(next() % 400) / 10.0f - 20, cy + float(next() % 400) / 10.0f - 20, z,
                         0xFF000000u | next(), float(next() % 100) / 17.0f, float(next() % 100) / 23.0f));
    }
    // ASSERT_EQ returns without a value, so it can't be used in a function that returns a vector.
    EXPECT_EQ(f.Draw(v), D3D_OK);
  }
  return f.Frame565();
}

TEST(Formats, EveryFormatDrawsTheSameColours) {
  const std::vector<uint16_t> plain = RenderScene(kFormats[0]);
  // The reference format is rendered again too, which also checks that the scene is repeatable.
  for (const Format& format : kFormats) EXPECT_EQ(RenderScene(format), plain) << format.color << " " << format.depth;
}

TEST(Formats, ClearsWriteEachFormatsOwnValues) {
  for (const Format& format : kFormats) {
    DeviceFixture f(9, 3, true, format.color, format.depth);
    f.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x80FF8040, 0.25f, 0);
    // Right and bottom are exclusive, so only pixel (0, 0) changes and (1, 0) keeps the first
    // clear's values.
    const D3DRECT corner{0, 0, 1, 1};
    f.device->Clear(1, &corner, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00010203, 0.5f, 0);
    f.Present();
    if (format.color == D3DFMT_R5G6B5) {
      // 0xFF, 0x80, 0x40 become 31, 32, 8 in 5-6-5, which pack to 0xFC08.
      EXPECT_EQ(f.target.At(1, 0), 0xFC08);
    } else {
      // A8R8G8B8 keeps the alpha; X8R8G8B8 has none and reads opaque.
      const uint32_t alpha = format.color == D3DFMT_A8R8G8B8 ? 0x80000000u : 0xFF000000u;
      EXPECT_EQ(f.target.At32(1, 0), alpha | 0xFF8040u);
      EXPECT_EQ(f.target.At32(0, 0) & 0xFFFFFFu, 0x010203u);
    }
    if (format.depth == D3DFMT_D16) {
      ASSERT_NE(f.device->DepthBuffer(), nullptr);
      EXPECT_EQ(f.device->DepthBuffer32(), nullptr);
      EXPECT_EQ(f.device->DepthBuffer()[1], 16384);  // 0.25 * 65535, rounded
    } else {
      ASSERT_NE(f.device->DepthBuffer32(), nullptr);
      EXPECT_EQ(f.device->DepthBuffer(), nullptr);
      EXPECT_EQ(f.device->DepthBuffer32()[1], 4194304u);  // 0.25 * (2^24 - 1), rounded
      // 0.5 * (2^24 - 1) is 8388607.5, and the half rounds up. D32 is held to the same 24-bit
      // scale.
      EXPECT_EQ(f.device->DepthBuffer32()[0], 8388608u);
    }
  }
}

// Two surfaces 2^-20 apart in depth: one 16-bit value holds both, so the
// later draw wins there (less-or-equal); 24 bits tell them apart.
TEST(Formats, TwentyFourBitDepthSeparatesWhatSixteenCannot) {
  for (const Format& format : kFormats) {
    DeviceFixture f(16, 16, true, format.color, format.depth);
    // The gap is 16 steps of a 24-bit buffer but a sixteenth of a 16-bit step: 32767.5 and
    // 32767.56 both round to 32768.
    const float nearer = 0.5f, farther = 0.5f + 1.0f / (1 << 20);
    ASSERT_EQ(
        f.Draw({f.At(0, 0, nearer, 0xFFFF0000), f.At(16, 0, nearer, 0xFFFF0000), f.At(0, 16, nearer, 0xFFFF0000)}),
        D3D_OK);
    ASSERT_EQ(
        f.Draw({f.At(0, 0, farther, 0xFF00FF00), f.At(16, 0, farther, 0xFF00FF00), f.At(0, 16, farther, 0xFF00FF00)}),
        D3D_OK);
    const uint16_t expected = format.depth == D3DFMT_D16 ? kGreen565 : kRed565;
    EXPECT_EQ(f.Frame565()[16 * 4 + 4], expected) << format.color << " " << format.depth;
  }
}

TEST(Formats, BackBufferViewPointsAtTheBufferOfItsFormat) {
  for (const Format& format : kFormats) {
    DeviceFixture f(12, 4, true, format.color, format.depth);
    const BackBufferView view = f.device->BackBuffer();
    // Exactly one of the two pointers is set, so callers can tell the pixel size by which is
    // non-null.
    EXPECT_EQ(view.pixels != nullptr, format.color == D3DFMT_R5G6B5);
    EXPECT_EQ(view.pixels32 != nullptr, format.color != D3DFMT_R5G6B5);
    EXPECT_GE(view.pitch, 12);
  }
}

}  // namespace
