// The pixel stage: 5-6-5 rounding, point and bilinear sampling with wrap,
// modulation, and the filter states that choose between them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/device/pixel.h"
#include "platform/device/span_shade.h"
#include "tests/device/device_fixture.h"

namespace {

// Every 8-bit value goes to the nearest 5- or 6-bit level.
TEST(Pack565, EachChannelRoundsToTheNearestLevel) {
  for (int c = 0; c < 256; ++c) {
    for (int bits : {5, 6}) {
      const int top = (1 << bits) - 1;
      const int got = int(bits == 5 ? To5(uint32_t(c)) : To6(uint32_t(c)));
      const double error = std::fabs(got * 255.0 / top - c);
      ASSERT_LE(error, 255.0 / top / 2 + 1e-9) << c << " to " << bits << " bits gave " << got;
      ASSERT_EQ(got, (c * top + 127) / 255) << c << " to " << bits << " bits";
      const I4 lanes = bits == 5 ? To5(I4{} + c) : To6(I4{} + c);
      ASSERT_EQ(lanes[3], got) << c << " to " << bits << " bits in four lanes";
    }
  }
  EXPECT_EQ(Pack565(255, 255, 255), 0xFFFF);
  EXPECT_EQ(Pack565(255, 0, 0), 0xF800);
  EXPECT_EQ(Pack565(0, 255, 0), 0x07E0);
  EXPECT_EQ(Pack565(0, 0, 255), 0x001F);
}

// 4 x 2 texels: red = 40 * x, green = 100 * y.
Ref<Direct3DTexture8> Gradient() {
  Ref<Direct3DTexture8> t = MakeRef<Direct3DTexture8>();
  t->levels.resize(1);
  t->levels[0].width = 4;
  t->levels[0].height = 2;
  // Texels go in row by row, so (x, y) is at index y * 4 + x. Texel (3, 1) is number 7 and holds
  // 0xFF786400, red 120 and green 100.
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) t->levels[0].texels.push_back(0xFF000000u | (40 * x) << 16 | (100 * y) << 8);
  return t;
}

// Shared by the point and the bilinear suite. Blue is zero throughout Gradient() and is not
// compared.
struct SampleCase {
  const char* name;
  float u, v;
  float red, green;  // expected
};

class PointSampling : public ::testing::TestWithParam<SampleCase> {};

TEST_P(PointSampling, TakesTheTexelUnderTheWrappedCoordinate) {
  const SampleCase& c = GetParam();
  const Ref<Direct3DTexture8> texture = Gradient();
  TextureView view;
  ASSERT_TRUE(MakeTextureView(texture.get(), &view));
  const uint32_t texel = SamplePoint(view, c.u, c.v);
  EXPECT_EQ(Channel(texel, 16), c.red);
  EXPECT_EQ(Channel(texel, 8), c.green);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Inside gives 0.3 * 4 = 1.2, column 1, and 0.6 * 2 = 1.2, row 1. -0.1 wraps to 0.9 and lands in
// column 3. -1e-9 plus one rounds to 1.0 in a float, which would scale to column 4, past the end,
// so the last texel is expected instead. 3e9 is a whole number beyond the 32-bit int range and has
// fraction 0; NaN has no fraction and is pinned to the first texel.
INSTANTIATE_TEST_SUITE_P(Coordinates, PointSampling,
                         ::testing::Values(SampleCase{"Origin", 0.1f, 0.1f, 0, 0},
                                           SampleCase{"Inside", 0.3f, 0.6f, 40, 100},
                                           SampleCase{"LastTexel", 0.99f, 0.49f, 120, 0},
                                           SampleCase{"WrapsPastOne", 1.3f, 2.1f, 40, 0},
                                           SampleCase{"WrapsBelowZero", -0.1f, -0.3f, 120, 100},
                                           SampleCase{"TinyNegativeIsTheLastTexel", -1e-9f, -1e-9f, 120, 100},
                                           SampleCase{"HugeIsTheFirstTexel", 3e9f, -3e9f, 0, 0},
                                           SampleCase{"NaNIsTheFirstTexel", kNaN, kNaN, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class BilinearSampling : public ::testing::TestWithParam<SampleCase> {};

TEST_P(BilinearSampling, BlendsTheFourTexelsAroundTheAddress) {
  const SampleCase& c = GetParam();
  const Ref<Direct3DTexture8> texture = Gradient();
  TextureView view;
  ASSERT_TRUE(MakeTextureView(texture.get(), &view));
  float rgb[3];
  // QuarterWay has u = 0.1875 * 4 - 0.5 = 0.25, so red is 0.75 * 0 + 0.25 * 40 = 10. At u = 0 the
  // address is -0.5, halfway between column 3 and column 0, which gives (120 + 0) / 2 = 60.
  SampleBilinear(view, c.u, c.v, rgb);
  EXPECT_NEAR(rgb[0], c.red, 1e-3f);
  EXPECT_NEAR(rgb[1], c.green, 1e-3f);
}

// Texel address u * 4 - 0.5 and v * 2 - 0.5; centres at (i + 0.5) / size.
INSTANTIATE_TEST_SUITE_P(Coordinates, BilinearSampling,
                         ::testing::Values(SampleCase{"TexelCentre", 0.375f, 0.75f, 40, 100},
                                           SampleCase{"BetweenTwoColumns", 0.25f, 0.25f, 20, 0},
                                           SampleCase{"QuarterWay", 0.1875f, 0.25f, 10, 0},
                                           SampleCase{"BetweenRows", 0.125f, 0.5f, 0, 50},
                                           SampleCase{"LeftEdgeWrapsToTheLastColumn", 0.0f, 0.25f, 60, 0},
                                           SampleCase{"TopEdgeWrapsToTheLastRow", 0.125f, 0.0f, 0, 50},
                                           SampleCase{"WrapsPastOne", 1.25f, 3.25f, 20, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Four lanes at once give each lane the bits of one sample at a time, for
// vectors wholly inside the texture (one index a lane) and vectors with a
// lane on a wrapped edge, on textures too narrow or short to have an inside.
TEST(BilinearLanes, GiveTheBitsOfOneSampleAtATime) {
  const int sizes[][2] = {{8, 4}, {2, 2}, {1, 3}, {5, 1}};
  for (const auto& size : sizes) {
    Ref<Direct3DTexture8> t = MakeRef<Direct3DTexture8>();
    t->levels.resize(1);
    t->levels[0].width = size[0];
    t->levels[0].height = size[1];
    for (uint32_t i = 0; i < uint32_t(size[0] * size[1]); ++i) t->levels[0].texels.push_back(i * 0x9E3779B1u);
    TextureView view;
    ASSERT_TRUE(MakeTextureView(t.get(), &view));
    uint32_t state = 7;
    const auto next = [&state] { return float((state = state * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
    for (int n = 0; n < 2000; ++n) {
      // Every other vector's lanes close together, so that most lie inside.
      const float spread = n % 2 ? 0.05f : 6.0f, u0 = next() * 6 - 3, v0 = next() * 6 - 3;
      F4 u, v;
      for (int k = 0; k < 4; ++k) u[k] = u0 + spread * next(), v[k] = v0 + spread * next();
      F4 lanes[3];
      SampleLinearLanes(view, u, v, lanes);
      for (int k = 0; k < 4; ++k) {
        float rgb[3];
        SampleBilinear(view, u[k], v[k], rgb);
        for (int ch = 0; ch < 3; ++ch) {
          const float lane = lanes[ch][k];  // a vector's element has no address
          ASSERT_EQ(std::memcmp(&lane, &rgb[ch], sizeof(float)), 0)
              << size[0] << " x " << size[1] << " at " << u[k] << ", " << v[k] << " channel " << ch;
        }
      }
    }
  }
}

TEST(TextureView, RefusesTexturesWithoutAUsableTopLevel) {
  TextureView view;
  EXPECT_FALSE(MakeTextureView(nullptr, &view));
  Ref<Direct3DTexture8> t = MakeRef<Direct3DTexture8>();
  EXPECT_FALSE(MakeTextureView(t.get(), &view));  // no levels
  t->levels.resize(1);
  t->levels[0].width = 4;
  t->levels[0].height = 4;
  t->levels[0].texels.resize(15);  // one texel short
  EXPECT_FALSE(MakeTextureView(t.get(), &view));
  // Nothing but the texel count changes here, which shows that 4 * 4 = 16 texels are enough and 15
  // are not.
  t->levels[0].texels.resize(16);
  EXPECT_TRUE(MakeTextureView(t.get(), &view));
}

// --- Through the device ------------------------------------------------------

enum class Image { kQuadrants, kChecker };

// 2 x 2: red, blue / green, white. Or 256 x 256 texels alternating 200 grey and black.
Ref<Direct3DTexture8> MakeImage(Image image) {
  Ref<Direct3DTexture8> t = MakeRef<Direct3DTexture8>();
  t->levels.resize(2);  // a second level that must never be read
  Direct3DTexture8::Level& top = t->levels[0];
  if (image == Image::kQuadrants) {
    top.width = top.height = 2;
    top.texels = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF};
  } else {
    // Stretched over 64 pixels this is four texels per pixel, so the draw minifies; the 2 x 2
    // image has 32 pixels per texel and is magnified.
    top.width = top.height = 256;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) top.texels.push_back((x + y) % 2 ? 0xFFC8C8C8 : 0xFF000000);
  }
  t->levels[1].width = t->levels[1].height = 1;
  t->levels[1].texels = {0xFF123456};
  return t;
}

struct TextureCase {
  const char* name;
  bool textured;
  Image image;
  DWORD mag, min;  // 0: left at the default
  D3DCOLOR diffuse;
  uint32_t r, g, b;  // expected, 8 bits, at pixel (24, 16)
};

class Texturing : public ::testing::TestWithParam<TextureCase> {};

// A full-screen quad with u = x / 64, v = y / 64: pixel (24, 16) sits at
// (0.375, 0.25). On the 2 x 2 image that is a quarter of the way from the
// red texel to the blue one; on the checker, between four texels.
TEST_P(Texturing, PixelColour) {
  const TextureCase& c = GetParam();
  DeviceFixture f;
  Ref<Direct3DTexture8> image = MakeImage(c.image);
  if (c.textured) f.device->SetTexture(0, image.get());
  if (c.mag) f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, c.mag);
  if (c.min) f.device->SetTextureStageState(0, D3DTSS_MINFILTER, c.min);
  const ColorVertex tl = f.At(0, 0, 0.5f, c.diffuse, 0, 0), tr = f.At(64, 0, 0.5f, c.diffuse, 1, 0);
  const ColorVertex br = f.At(64, 64, 0.5f, c.diffuse, 1, 1), bl = f.At(0, 64, 0.5f, c.diffuse, 0, 1);
  // Both triangles run clockwise on screen, so the default D3DCULL_CCW keeps them. They share the
  // edge from tl to br.
  ASSERT_EQ(f.Draw({tl, tr, br, tl, br, bl}), D3D_OK);
  EXPECT_EQ(f.Pixel(24, 16), Pack565(c.r, c.g, c.b));
}

// Modulating with white leaves the texel unchanged, so these cases show the filter's result alone.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// Linear on the quadrants: u is 0.375 * 2 - 0.5 = 0.25 and v is 0, so red is 0.75 * 255 = 191 and
// blue 0.25 * 255 = 64. Linear on the checker: the address (95.5, 63.5) weighs two grey and two
// black texels equally, (200 + 200) / 4 = 100. Point on the checker takes texel (96, 64), whose
// even sum makes it black. The filter pairs differ in each of the last four cases, so using the
// wrong one changes the colour.
INSTANTIATE_TEST_SUITE_P(
    States, Texturing,
    ::testing::Values(TextureCase{"NoTextureShowsTheDiffuse", false, Image::kQuadrants, 0, 0, 0xFF204060, 32, 64, 96},
                      TextureCase{"PointByDefault", true, Image::kQuadrants, 0, 0, kWhite, 255, 0, 0},
                      TextureCase{"LinearWhenSet", true, Image::kQuadrants, D3DTEXF_LINEAR, D3DTEXF_LINEAR, kWhite, 191,
                                  0, 64},
                      TextureCase{"ModulatesWithTheDiffuse", true, Image::kQuadrants, 0, 0, 0xFF80FF40, 128, 0, 0},
                      TextureCase{"MagnifiedUsesTheMagFilter", true, Image::kQuadrants, D3DTEXF_LINEAR, D3DTEXF_POINT,
                                  kWhite, 191, 0, 64},
                      TextureCase{"MagnifiedIgnoresTheMinFilter", true, Image::kQuadrants, D3DTEXF_POINT,
                                  D3DTEXF_LINEAR, kWhite, 255, 0, 0},
                      TextureCase{"MinifiedUsesTheMinFilter", true, Image::kChecker, D3DTEXF_POINT, D3DTEXF_LINEAR,
                                  kWhite, 100, 100, 100},
                      TextureCase{"MinifiedIgnoresTheMagFilter", true, Image::kChecker, D3DTEXF_LINEAR, D3DTEXF_POINT,
                                  kWhite, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Texels written between frames, in place or as a new vector, are what the
// next frame draws, on the plain bilinear path and on the full pipeline's:
// nothing may keep an older copy of them.
TEST(TextureWrites, TheNextFrameDrawsTheNewTexels) {
  for (const bool full : {false, true}) {
    DeviceFixture f;
    Ref<Direct3DTexture8> image = MakeImage(Image::kQuadrants);
    f.device->SetTexture(0, image.get());
    f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    f.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    if (full) f.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    const ColorVertex tl = f.At(0, 0, 0.5f, kWhite, 0, 0), tr = f.At(64, 0, 0.5f, kWhite, 1, 0);
    const ColorVertex br = f.At(64, 64, 0.5f, kWhite, 1, 1), bl = f.At(0, 64, 0.5f, kWhite, 0, 1);
    const std::vector<ColorVertex> quad = {tl, tr, br, tl, br, bl};
    ASSERT_EQ(f.Draw(quad), D3D_OK);
    EXPECT_EQ(f.Pixel(24, 16), Pack565(191, 0, 64)) << (full ? "full" : "plain");
    for (uint32_t& texel : image->levels[0].texels) texel = 0xFF00FF00;
    ASSERT_EQ(f.Draw(quad), D3D_OK);
    EXPECT_EQ(f.Pixel(24, 16), kGreen565) << (full ? "full" : "plain") << ", written in place";
    image->levels[0].texels = std::vector<uint32_t>(4, 0xFF0000FF);
    ASSERT_EQ(f.Draw(quad), D3D_OK);
    EXPECT_EQ(f.Pixel(24, 16), kBlue565) << (full ? "full" : "plain") << ", a new vector";
  }
}

}  // namespace
