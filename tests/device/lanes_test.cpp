// The eight-lane (AVX2) span shader gives the bits of the four-lane one,
// for every shading mode, with and without a depth test, on triangles with
// ordinary, extreme and non-finite attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "platform/device/raster.h"

namespace {

struct Rng {
  uint32_t state;
  float Next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(state >> 8) / float(1 << 24);
  }
};

ScreenVertex RandomVertex(Rng& r, bool wild) {
  ScreenVertex v{};
  v.fx = int32_t(r.Next(-20, 150) * kSubpixelScale);
  v.fy = int32_t(r.Next(-20, 110) * kSubpixelScale);
  v.z = r.Next(0, 1);
  v.q = r.Next(0.05f, 2.0f);
  for (float& a : v.attr) a = r.Next(-40, 300);
  v.attr[kAttrU] = r.Next(-3, 3);
  v.attr[kAttrV] = r.Next(-3, 3);
  if (wild) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f,
                         -1e30f, 1e-30f};
    v.attr[int(r.Next(0, 4.99f))] = odd[int(r.Next(0, 4.99f))];
  }
  return v;
}

struct Case {
  const char* name;
  bool textured;
  DWORD mag, min;
  bool depth;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EightLanes : public ::testing::TestWithParam<Case> {};

TEST_P(EightLanes, GiveTheBitsOfFour) {
  const Case c = GetParam();
  Ref<Direct3DTexture8> texture = MakeRef<Direct3DTexture8>();
  texture->levels.resize(1);
  texture->levels[0].width = 8;
  texture->levels[0].height = 4;
  for (uint32_t i = 0; i < 32; ++i) texture->levels[0].texels.push_back(0xFF000000u | (i * 0x07F3A1u & 0xFFFFFFu));
  RasterState wide = MakeRasterState(D3DCULL_NONE, c.textured ? texture.get() : nullptr, c.mag, c.min);
  if (!wide.wide) GTEST_SKIP() << "no AVX2 on this processor";
  RasterState narrow = wide;
  narrow.wide = false;
  constexpr int kW = 131, kH = 97, kPitch = 136;
  auto render = [&](const RasterState& state) {
    std::vector<uint16_t> color(kPitch * kH, 0x1234), depth(kPitch * kH, 0xC000);
    const RasterTarget target{color.data(), c.depth ? depth.data() : nullptr, kW, kH, kPitch};
    Rng r{2024};
    for (int i = 0; i < 300; ++i) {
      const bool wild = i % 10 == 9;
      const ScreenVertex a = RandomVertex(r, wild), b = RandomVertex(r, wild), e = RandomVertex(r, wild);
      DrawTriangle(target, state, {0, 0, kW, kH}, a, b, e);
    }
    color.insert(color.end(), depth.begin(), depth.end());
    return color;
  };
  EXPECT_EQ(render(wide), render(narrow));
}

INSTANTIATE_TEST_SUITE_P(Modes, EightLanes,
                         ::testing::Values(Case{"Gouraud", false, D3DTEXF_POINT, D3DTEXF_POINT, true},
                                           Case{"GouraudNoDepth", false, D3DTEXF_POINT, D3DTEXF_POINT, false},
                                           Case{"Point", true, D3DTEXF_POINT, D3DTEXF_POINT, true},
                                           Case{"Bilinear", true, D3DTEXF_LINEAR, D3DTEXF_LINEAR, true},
                                           Case{"BilinearNoDepth", true, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false},
                                           Case{"LinearMagnified", true, D3DTEXF_LINEAR, D3DTEXF_POINT, true},
                                           Case{"LinearMinified", true, D3DTEXF_POINT, D3DTEXF_LINEAR, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
