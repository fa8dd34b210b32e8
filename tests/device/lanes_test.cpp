// The eight-lane (AVX2) span shaders give the bits of the four-lane ones,
// for every plain mode and full pipeline states, with and without a depth test, on triangles with
// ordinary, extreme and non-finite attributes, and on triangles of a few pixels;
// the vertex stage's four vertices at once give the bits of one at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "platform/device/raster.h"
#include "platform/device/vertex.h"

namespace {

// A linear congruential generator: the sequence depends on the seed alone, so two runs from the
// same seed get the same numbers. Callers pass it by reference, because a copy would repeat values
// already used.
struct Rng {
  uint32_t state;
  float Next(float lo, float hi) {
    // The unsigned product wraps modulo 2^32 by design. The low eight bits, the least random ones
    // of such a generator, are dropped, and the remaining 24 fit a float exactly, so the fraction
    // lies in [0, 1).
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(state >> 8) / float(1 << 24);
  }
};

// The fields are drawn in a fixed order, and a wild vertex takes two more numbers than an ordinary
// one, so adding or moving a draw changes all the vertices that follow.
ScreenVertex RandomVertex(Rng& r, bool wild) {
  ScreenVertex v{};
  v.fx = int32_t(r.Next(-20, 150) * kSubpixelScale);
  v.fy = int32_t(r.Next(-20, 110) * kSubpixelScale);
  v.z = r.Next(0, 1);
  // Depth and q stay finite, with q at 0.05 or more, even for a wild vertex; the odd values go
  // into attributes only.
  v.q = r.Next(0.05f, 2.0f);
  // The range passes 0 to 255 at both ends, so colours below and above what a channel holds occur.
  // The texture coordinates are then narrowed to -3 to 3, which still leaves 0 to 1 on both sides.
  for (float& a : v.attr) a = r.Next(-40, 300);
  v.attr[kAttrU] = r.Next(-3, 3);
  v.attr[kAttrV] = r.Next(-3, 3);
  if (wild) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f, -1e30f,
                         1e-30f};
    // The bound 4.99 truncates to an index from 0 to 4, so it cannot run past the five odd values;
    // the one replaced is among the first five attributes.
    v.attr[int(r.Next(0, 4.99f))] = odd[int(r.Next(0, 4.99f))];
  }
  return v;
}

// 300 triangles over the target and past its edges (every tenth with a
// wild attribute), then 600 of a few pixels, which eight lanes take as
// 4 x 2 quads.
void DrawRandomTriangles(const RasterTarget& target, const RasterState& state, int w, int h, Rng& r) {
  for (int i = 0; i < 300; ++i) {
    const bool wild = i % 10 == 9;
    // Declaring the corners one after another fixes the order in which they use the generator; as
    // arguments of one call their order would be unspecified. All three corners of a wild triangle
    // are wild.
    const ScreenVertex a = RandomVertex(r, wild), b = RandomVertex(r, wild), e = RandomVertex(r, wild);
    DrawTriangle(target, state, {0, 0, w, h}, a, b, e);
  }
  for (int i = 0; i < 600; ++i) {
    const ScreenVertex a = RandomVertex(r, false);
    ScreenVertex b = RandomVertex(r, false), e = RandomVertex(r, false);
    // Corners b and e keep their own depth and attributes and only move to within 6 pixels of a on
    // each axis, so the triangle spans at most 12 pixels each way while its attributes change
    // steeply.
    b.fx = a.fx + int32_t(r.Next(-6, 6) * kSubpixelScale), b.fy = a.fy + int32_t(r.Next(-6, 6) * kSubpixelScale);
    e.fx = a.fx + int32_t(r.Next(-6, 6) * kSubpixelScale), e.fy = a.fy + int32_t(r.Next(-6, 6) * kSubpixelScale);
    DrawTriangle(target, state, {0, 0, w, h}, a, b, e);
  }
}

// One plain mode. The magnifying and minifying filters are set apart, so a case can use a
// different one for each; depth decides whether the target has a depth buffer at all.
struct Case {
  const char* name;
  bool textured;
  DWORD mag, min;
  bool depth;
  bool colour32 = false;  // X8R8G8B8 with 24-bit depth
};

// GoogleTest finds this by argument-dependent lookup; otherwise it would print the raw bytes of
// the struct, including a pointer that can change between runs.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EightLanes : public ::testing::TestWithParam<Case> {};

TEST_P(EightLanes, GiveTheBitsOfFour) {
  const Case c = GetParam();
  Ref<Direct3DTexture8> texture = MakeRef<Direct3DTexture8>();
  texture->levels.resize(1);
  texture->levels[0].width = 8;
  texture->levels[0].height = 4;
  // An 8 x 4 opaque texture. The factor is odd, so its multiples modulo 2^24 differ for all 32
  // texels (1 gives 0xFF07F3A1, 2 gives 0xFF0FE742), and fetching a wrong neighbour changes the
  // colour.
  for (uint32_t i = 0; i < 32; ++i) texture->levels[0].texels.push_back(0xFF000000u | (i * 0x07F3A1u & 0xFFFFFFu));
  RasterState wide = MakeRasterState(D3DCULL_NONE, c.textured ? texture.get() : nullptr, c.mag, c.min);
  // Without the wide path both renders would run the same code and agree trivially, so the test is
  // skipped instead of passing.
  if (!wide.wide) GTEST_SKIP() << "no AVX2 on this processor";
  RasterState narrow = wide;
  narrow.wide = false;
  // The width is 16 x 8 + 3, so full rows end in a partial group of eight. The pitch leaves 5 more
  // pixels per row, which are compared too: a write past the row's end by one shader shows up.
  constexpr int kW = 131, kH = 97, kPitch = 136;
  auto render = [&](const RasterState& state) {
    // Every render starts from fresh buffers. The starting depth 0xC000 is about 0.75 of the
    // 16-bit range, as 0xC00000 is of the 24-bit one, so the triangles' depths from 0 to 1 fall on
    // both sides of it.
    std::vector<uint16_t> color(kPitch * kH, 0x1234), depth(kPitch * kH, 0xC000);
    std::vector<uint32_t> color32(kPitch * kH, 0xFF123456u), depth32(kPitch * kH, 0xC00000u);
    RasterTarget target{color.data(), c.depth ? depth.data() : nullptr, kW, kH, kPitch};
    if (c.colour32) {
      // The assignment clears the 16-bit pointers, so the target has either 16-bit or 32-bit
      // buffers, not both.
      target = {nullptr, nullptr, kW, kH, kPitch};
      target.color32 = color32.data();
      target.depth32 = c.depth ? depth32.data() : nullptr;
    }
    // Seeded inside the lambda, so both renders draw the same triangles.
    Rng r{2024};
    DrawRandomTriangles(target, state, kW, kH, r);
    // All four buffers go into one vector, 4 x 136 x 97 = 52768 values, including those the case
    // leaves unused, which must still hold their fill.
    std::vector<uint32_t> all(color.begin(), color.end());
    all.insert(all.end(), depth.begin(), depth.end());
    all.insert(all.end(), color32.begin(), color32.end());
    all.insert(all.end(), depth32.begin(), depth32.end());
    return all;
  };
  EXPECT_EQ(render(wide), render(narrow));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, EightLanes,
                         ::testing::Values(Case{"Gouraud", false, D3DTEXF_POINT, D3DTEXF_POINT, true},
                                           Case{"GouraudNoDepth", false, D3DTEXF_POINT, D3DTEXF_POINT, false},
                                           Case{"Point", true, D3DTEXF_POINT, D3DTEXF_POINT, true},
                                           Case{"Bilinear", true, D3DTEXF_LINEAR, D3DTEXF_LINEAR, true},
                                           Case{"BilinearNoDepth", true, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false},
                                           Case{"LinearMagnified", true, D3DTEXF_LINEAR, D3DTEXF_POINT, true},
                                           Case{"LinearMinified", true, D3DTEXF_POINT, D3DTEXF_LINEAR, true},
                                           Case{"Gouraud32", false, D3DTEXF_POINT, D3DTEXF_POINT, true, true},
                                           Case{"Bilinear32NoDepth", true, D3DTEXF_LINEAR, D3DTEXF_LINEAR, false, true},
                                           Case{"LinearMinified32", true, D3DTEXF_POINT, D3DTEXF_LINEAR, true, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// --- The full pixel pipeline -------------------------------------------------

namespace {

// The configure member is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct FullCase {
  const char* name;
  void (*configure)(PixelState*);
  bool wideTargets;  // 32-bit colour and 24-bit depth
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

// Four levels of 8, 4, 2 and 1 texels a side; halving 1 gives 0 and ends the loop. The product
// fills alpha as well as colour, and adding the level makes texels of the same index differ
// between levels.
Ref<Direct3DTexture8> AlphaTexture() {
  Ref<Direct3DTexture8> t = MakeRef<Direct3DTexture8>();
  for (int size = 8, level = 0; size >= 1; size /= 2, ++level) {
    t->levels.push_back({size, size, {}});
    for (int i = 0; i < size * size; ++i) t->levels.back().texels.push_back(uint32_t(i + level) * 0x3B17A3C5u);
  }
  return t;
}

// The sampler borrows the texel pointers, so the texture must outlive it and its levels must not
// be resized while it is in use. The level count must fit the sampler's levels array.
void Sampler(const Direct3DTexture8& t, SamplerState* s) {
  s->levelCount = int(t.levels.size());
  for (int i = 0; i < s->levelCount; ++i) {
    const auto& l = t.levels[size_t(i)];
    s->levels[i] = {l.texels.data(), l.width, l.height, float(l.width), float(l.height)};
  }
}

class FullEightLanes : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullEightLanes, GiveTheBitsOfFour) {
  const FullCase c = GetParam();
  const Ref<Direct3DTexture8> texture = AlphaTexture();
  PixelState p;
  p.stageCount = 1;
  p.stages[0] = {
      D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, kAttrU, kAttrV, {}};
  Sampler(*texture, &p.stages[0].sampler);
  if (c.wideTargets) p.format = ColorFormat::kA8R8G8B8;
  // Runs after the defaults are in place, so a case can override them or copy a stage whose
  // sampler is already filled, and before the raster state is made from the result.
  c.configure(&p);
  RasterState wide = MakeFullRasterState(D3DCULL_NONE, p);
  if (!wide.wide) GTEST_SKIP() << "no AVX2 on this processor";
  RasterState narrow = wide;
  narrow.wide = false;
  constexpr int kW = 131, kH = 97, kPitch = 136;
  auto render = [&](const RasterState& state) {
    std::vector<uint16_t> color(kPitch * kH, 0x1234), depth(kPitch * kH, 0xC000);
    // The starting pixels are half transparent, so blending works on a destination alpha other
    // than 0 or 255.
    std::vector<uint32_t> color32(kPitch * kH, 0x80123456u), depth32(kPitch * kH, 0xC00000u);
    RasterTarget target{c.wideTargets ? nullptr : color.data(), c.wideTargets ? nullptr : depth.data(), kW, kH, kPitch};
    if (c.wideTargets) target.color32 = color32.data(), target.depth32 = depth32.data();
    Rng r{77};
    DrawRandomTriangles(target, state, kW, kH, r);
    std::vector<uint32_t> all(color.begin(), color.end());
    all.insert(all.end(), depth.begin(), depth.end());
    all.insert(all.end(), color32.begin(), color32.end());
    all.insert(all.end(), depth32.begin(), depth32.end());
    return all;
  };
  EXPECT_EQ(render(wide), render(narrow));
}

INSTANTIATE_TEST_SUITE_P(States, FullEightLanes,
                         ::testing::Values(FullCase{"Modulate", [](PixelState*) {}, false},
                                           FullCase{"BlendAlphaTestSpecularFog",
                                                    [](PixelState* p) {
                                                      p->blend = true;
                                                      p->srcBlend = D3DBLEND_SRCALPHA;
                                                      p->destBlend = D3DBLEND_INVSRCALPHA;
                                                      p->alphaTest = true;
                                                      p->alphaFunc = D3DCMP_GREATER;
                                                      p->alphaRef = 40;
                                                      p->specular = true;
                                                      p->fog = true;
                                                      p->fogColor[0] = 200;
                                                    },
                                                    true},
                                           FullCase{"MipmapsBorderTwoStagesGreaterDepth",
                                                    [](PixelState* p) {
                                                      SamplerState& s = p->stages[0].sampler;
                                                      s.mipFilter = D3DTEXF_LINEAR;
                                                      s.minifyLinear = true;
                                                      s.addressU = D3DTADDRESS_BORDER;
                                                      s.addressV = D3DTADDRESS_MIRROR;
                                                      s.border = 0x80FF0000u;
                                                      // The copy must follow the sampler settings above,
                                                      // so that stage 1 gets the same filters, addressing
                                                      // and border.
                                                      p->stages[1] = p->stages[0];
                                                      p->stages[1].colorOp = D3DTOP_ADDSIGNED;
                                                      // RandomVertex narrows only the first coordinate
                                                      // pair, so this second one runs from -40 to 300 and
                                                      // lies mostly outside the texture, where the border
                                                      // and mirror modes act.
                                                      p->stages[1].u = kAttrU1;
                                                      p->stages[1].v = kAttrV1;
                                                      p->stageCount = 2;
                                                      p->zFunc = D3DCMP_GREATER;
                                                      // With depth writes off, the buffer keeps its
                                                      // starting 0.75, and each pixel is tested against
                                                      // that value whatever was drawn before.
                                                      p->zWrite = false;
                                                    },
                                                    true}),
                         [](const ::testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

// --- The vertex stage ---------------------------------------------------------

struct VertexCase {
  const char* name;
  DWORD fvf;
  bool lighting;
  bool zeroProjection = false;  // every vertex at w = 0, which cannot be projected
};

std::ostream& operator<<(std::ostream& o, const VertexCase& c) { return o << c.name; }

class VertexLanes : public ::testing::TestWithParam<VertexCase> {};

// Vertices in front of, beside, behind and across the camera, some far past
// the guard band or not finite, through a perspective camera with two lights.
TEST_P(VertexLanes, GiveTheBitsOfOneAtATime) {
  const VertexCase& c = GetParam();
  DeviceState s;
  s.lighting = c.lighting;
  s.ambient = 0x00404040;
  s.material.Diffuse = {0.8f, 0.6f, 0.4f, 1};
  s.material.Ambient = {0.2f, 0.3f, 0.4f, 1};
  // With row vectors and the view's shift of 3, a vertex at depth z gets w = z + 3 and clip depth
  // 1.01 * (z + 3) - 0.1. Positions from -4 to 4 thus give w from -1 to 7, on both sides of the
  // camera.
  s.projection.m[0][0] = 1.3f, s.projection.m[1][1] = 1.7f, s.projection.m[2][2] = 1.01f;
  s.projection.m[2][3] = 1, s.projection.m[3][2] = -0.1f, s.projection.m[3][3] = 0;
  s.view.m[3][2] = 3;
  if (c.zeroProjection) s.projection = D3DMATRIX{};
  for (int i = 0; i < 2; ++i) {
    s.lights[i].light.Type = D3DLIGHT_DIRECTIONAL;
    s.lights[i].light.Diffuse = {0.9f, 0.7f - 0.3f * float(i), 0.5f, 1};
    s.lights[i].light.Direction = {0.3f - float(i), -0.5f, 0.8f};
    s.lights[i].defined = s.lights[i].enabled = true;
  }
  FvfLayout layout;
  ASSERT_TRUE(FvfLayoutOf(c.fvf, &layout));
  VertexStage stage;
  PrepareVertexStage(s, layout, MakeViewport(640, 480), false, &stage);
  // A failure here, not a skip: each listed format must qualify for the four-at-a-time path, or
  // the comparison below would not apply to it.
  ASSERT_TRUE(LanesFit(stage));
  constexpr int kVertices = 4000;
  std::vector<uint8_t> bytes(size_t(kVertices) * layout.size);
  Rng r{99};
  const float odd[] = {
      std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f, -1e-30f, 0.0f, -0.0f};
  for (int v = 0; v < kVertices; ++v) {
    std::vector<float> f(layout.size / 4);
    // Fills every element of the vertex as floats, so normals are not of unit length. This relies
    // on the vertex size being a multiple of 4.
    for (float& x : f) x = r.Next(-4, 4);
    if (v % 7 == 0) f[size_t(r.Next(0, 2.99f))] = r.Next(-5000, 5000);  // past the guard band
    if (v % 13 == 0) f[size_t(r.Next(0, 2.99f))] = odd[int(r.Next(0, 5.99f))];
    // Here w = z + 3 is within about 0.0001 of zero, with either sign. Being last, this overrides
    // a z set by the two lines above, as can happen at vertex 77 or 143.
    if (v % 11 == 0) f[2] = -3 + r.Next(-1e-4f, 1e-4f);  // at the camera
    std::memcpy(&bytes[size_t(v) * layout.size], f.data(), layout.size);
    if (layout.diffuse >= 0) {
      // Replaces the random float in the colour's place with arbitrary bits, alpha included. The
      // sum is unsigned, so an index above 255 simply carries into the higher bytes.
      const uint32_t colour = uint32_t(r.Next(0, 16777215)) * 256u + uint32_t(v);
      std::memcpy(&bytes[size_t(v) * layout.size + size_t(layout.diffuse)], &colour, 4);
    }
  }
  // 4000 is a multiple of four, so the 1000 groups leave no vertex out.
  for (int v = 0; v + 4 <= kVertices; v += 4) {
    PostVertex one[4], four[4];
    const uint8_t* src[4];
    PostVertex* out[4];
    for (int k = 0; k < 4; ++k) {
      src[k] = &bytes[size_t(v + k) * layout.size];
      out[k] = &four[k];
      ProcessVertex(stage, src[k], &one[k]);
    }
    ProcessVertices(stage, src, out);
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(four[k].outcode, one[k].outcode) << "vertex " << v + k;
      // Compares bytes, not floats, so a NaN matches the same NaN and -0.0 differs from 0.0. The
      // length stops after the first kAttrBasic attributes; the later ones are not compared.
      ASSERT_EQ(std::memcmp(&four[k].clip, &one[k].clip, offsetof(ClipVertex, attr) + kAttrBasic * 4), 0)
          << "vertex " << v + k;
      // Screen values are compared only for vertices that need no clipping and are valid. The
      // outcodes were found equal above, so checking one of the two is enough.
      if (one[k].outcode & (kNeedsClip | kOutInvalid)) continue;
      ASSERT_EQ(std::memcmp(&four[k].screen, &one[k].screen, offsetof(ScreenVertex, attr) + kAttrBasic * 4), 0)
          << "vertex " << v + k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VertexLanes,
    ::testing::Values(VertexCase{"LitNormalTextured", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, true},
                      VertexCase{"LitNormalColoured", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, true},
                      VertexCase{"LitWithoutNormal", D3DFVF_XYZ | D3DFVF_TEX1, true},
                      VertexCase{"UnlitColouredTextured", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, false},
                      VertexCase{"UnlitPlain", D3DFVF_XYZ, false},
                      VertexCase{"ZeroProjection", D3DFVF_XYZ, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
