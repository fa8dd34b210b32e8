// Whole draws through the device: culling, the depth test, near-plane
// clipping, perspective-correct interpolation, vertex layouts, and the draws
// the device must refuse.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "tests/device/device_fixture.h"

namespace {

constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;

// Left-handed perspective, 90 degrees, square: clip = (x, y, (z - n) f / (f - n), z).
D3DMATRIX Perspective(float n, float f) {
  D3DMATRIX m{};
  m.m[0][0] = 1;
  m.m[1][1] = 1;
  m.m[2][2] = f / (f - n);
  m.m[2][3] = 1;
  m.m[3][2] = -n * f / (f - n);
  return m;
}

// --- Culling -----------------------------------------------------------------

struct CullCase {
  const char* name;
  DWORD cullMode;  // 0: leave the device's default
  bool clockwise;
  bool drawn;
};

class Culling : public ::testing::TestWithParam<CullCase> {};

TEST_P(Culling, ByWindingOnScreen) {
  const CullCase& c = GetParam();
  DeviceFixture f;
  if (c.cullMode) {
    ASSERT_EQ(f.device->SetRenderState(D3DRS_CULLMODE, c.cullMode), D3D_OK);
  }
  // Clockwise as seen on the y-down screen: top-left, top-right, bottom-left.
  const ColorVertex a = f.At(8, 8, 0.5f, kWhite), b = f.At(40, 8, 0.5f, kWhite), d = f.At(8, 40, 0.5f, kWhite);
  ASSERT_EQ(c.clockwise ? f.Draw({a, b, d}) : f.Draw({a, d, b}), D3D_OK);
  EXPECT_EQ(f.Pixel(16, 16), c.drawn ? kWhite565 : 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Culling,
                         ::testing::Values(CullCase{"DefaultDrawsClockwise", 0, true, true},
                                           CullCase{"DefaultCullsCounterClockwise", 0, false, false},
                                           CullCase{"NoneDrawsClockwise", D3DCULL_NONE, true, true},
                                           CullCase{"NoneDrawsCounterClockwise", D3DCULL_NONE, false, true},
                                           CullCase{"CwCullsClockwise", D3DCULL_CW, true, false},
                                           CullCase{"CwDrawsCounterClockwise", D3DCULL_CW, false, true},
                                           CullCase{"CcwDrawsClockwise", D3DCULL_CCW, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Depth -------------------------------------------------------------------

struct DepthCase {
  const char* name;
  float firstZ, secondZ;
  bool zEnable, depthBuffer;
  uint16_t expected;  // first is red, second green
};

class DepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthTest, NearerOrEqualWins) {
  const DepthCase& c = GetParam();
  DeviceFixture f(64, 64, c.depthBuffer);
  f.device->SetRenderState(D3DRS_ZENABLE, c.zEnable);
  ASSERT_EQ(f.Draw({f.At(0, 0, c.firstZ, kRed), f.At(64, 0, c.firstZ, kRed), f.At(0, 64, c.firstZ, kRed)}), D3D_OK);
  ASSERT_EQ(f.Draw({f.At(0, 0, c.secondZ, kGreen), f.At(64, 0, c.secondZ, kGreen), f.At(0, 64, c.secondZ, kGreen)}),
            D3D_OK);
  EXPECT_EQ(f.Pixel(10, 10), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Orders, DepthTest,
                         ::testing::Values(DepthCase{"NearerFirst", 0.3f, 0.6f, true, true, kRed565},
                                           DepthCase{"NearerSecond", 0.6f, 0.3f, true, true, kGreen565},
                                           DepthCase{"EqualDepthPasses", 0.5f, 0.5f, true, true, kGreen565},
                                           DepthCase{"TestDisabled", 0.3f, 0.6f, false, true, kGreen565},
                                           DepthCase{"NoDepthBuffer", 0.3f, 0.6f, true, false, kGreen565}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DepthBuffer, HoldsTheRoundedDepthOfTheNearestSurface) {
  DeviceFixture f;
  ASSERT_EQ(f.Draw({f.At(0, 0, 0.25f, kRed), f.At(64, 0, 0.75f, kRed), f.At(0, 64, 0.25f, kRed)}), D3D_OK);
  const uint16_t* depth = f.device->DepthBuffer();
  const int pitch = f.device->BackBuffer().pitch;
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth[0], 16384);                 // 0.25 * 65535, rounded
  EXPECT_EQ(depth[10 * pitch + 32], 32768);   // halfway across: 0.5
  EXPECT_EQ(depth[60 * pitch + 60], 0xFFFF);  // not covered: the clear value
  EXPECT_EQ(DeviceFixture(8, 8, false).device->DepthBuffer(), nullptr);
}

// --- Near-plane clipping -----------------------------------------------------

// A floor triangle (y = -0.5) seen from the origin, with one vertex behind
// the camera. Each pixel's ray is cast against it: where the hit is in front
// of the near plane and inside the triangle the pixel must be drawn, and
// nowhere else. Rays within 0.1 pixel of the outline are not judged.
struct FloorTriangle {
  float x[3], z[3];
  // +1 inside and in front of the near plane, -1 outside, 0 undecided.
  int Classify(double sx, double sy, double nearZ) const {
    int votes[2] = {0, 0};
    for (double dx : {-0.1, 0.1})
      for (double dy : {-0.1, 0.1}) {
        const double nx = (sx + dx) / 32.0 - 1.0, ny = 1.0 - (sy + dy) / 32.0;
        bool hit = false;
        if (ny < 0) {
          const double t = -0.5 / ny, hx = nx * t, hz = t;
          hit = hz >= nearZ && Contains(hx, hz);
        }
        ++votes[hit];
      }
    return votes[1] == 4 ? 1 : votes[0] == 4 ? -1 : 0;
  }
  bool Contains(double px, double pz) const {
    int sign = 0;
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      const double e = (x[j] - x[i]) * (pz - z[i]) - (z[j] - z[i]) * (px - x[i]);
      const int s = e > 0 ? 1 : -1;
      if (sign && s != sign) return false;
      sign = s;
    }
    return true;
  }
};

TEST(NearPlane, CrossingTriangleIsDrawnClipped) {
  DeviceFixture f;
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  f.device->SetTransform(D3DTS_PROJECTION, Perspective(1.0f, 100.0f));
  const FloorTriangle floor{{-2.0f, 2.0f, 0.5f}, {4.0f, 4.0f, -2.0f}};
  std::vector<ColorVertex> v;
  for (int i = 0; i < 3; ++i) v.push_back({floor.x[i], -0.5f, floor.z[i], kWhite, 0, 0});
  ASSERT_EQ(f.Draw(v), D3D_OK);
  f.Present();
  int wrong = 0, drawn = 0;
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) {
      const int expected = floor.Classify(i, j, 1.0);
      const bool white = f.target.At(i, j) == kWhite565;
      drawn += white;
      if ((expected > 0 && !white) || (expected < 0 && white)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(drawn, 300);
}

struct BehindCase {
  const char* name;
  float z[3];
};

class Behind : public ::testing::TestWithParam<BehindCase> {};

TEST_P(Behind, TriangleIsNotDrawn) {
  DeviceFixture f;
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  f.device->SetTransform(D3DTS_PROJECTION, Perspective(1.0f, 100.0f));
  const float* z = GetParam().z;
  ASSERT_EQ(f.Draw({{-1, -1, z[0], kWhite, 0, 0}, {1, -1, z[1], kWhite, 0, 0}, {0, 1, z[2], kWhite, 0, 0}}), D3D_OK);
  EXPECT_EQ(f.CountPixels(kWhite565), 0);
}

INSTANTIATE_TEST_SUITE_P(Places, Behind,
                         ::testing::Values(BehindCase{"BetweenEyeAndNearPlane", {0.5f, 0.9f, 0.7f}},
                                           BehindCase{"BehindTheEye", {-1.0f, -3.0f, -2.0f}},
                                           BehindCase{"BeyondTheFarPlane", {150.0f, 200.0f, 120.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Perspective-correct interpolation ---------------------------------------

// A quad leaning away from the camera fills the screen: its bottom edge at
// depth 1, its top edge at depth 3. The screen's middle row sees the point a
// quarter of the way up the quad, where interpolation in screen space would
// give the halfway value.
std::vector<ColorVertex> LeaningQuad(D3DCOLOR bottom, D3DCOLOR top) {
  const ColorVertex tl{-3, 3, 3, top, 0, 0}, tr{3, 3, 3, top, 1, 0};
  const ColorVertex br{1, -1, 1, bottom, 1, 1}, bl{-1, -1, 1, bottom, 0, 1};
  return {tl, tr, br, tl, br, bl};
}

TEST(Perspective, ColourIsInterpolatedInCameraSpace) {
  DeviceFixture f;
  f.device->SetTransform(D3DTS_PROJECTION, Perspective(0.5f, 10.0f));
  ASSERT_EQ(f.Draw(LeaningQuad(kRed, kGreen)), D3D_OK);
  int rgb[3];
  Unpack565(f.Pixel(32, 32), rgb);
  EXPECT_NEAR(rgb[0], 191, 8);  // 0.75 red; affine would give 128
  EXPECT_NEAR(rgb[1], 64, 4);   // 0.25 green
  EXPECT_EQ(rgb[2], 0);
}

TEST(Perspective, TextureCoordinatesAreInterpolatedInCameraSpace) {
  DeviceFixture f;
  f.device->SetTransform(D3DTS_PROJECTION, Perspective(0.5f, 10.0f));
  Ref<Direct3DTexture8> ramp = MakeRef<Direct3DTexture8>();
  ramp->levels.resize(1);
  ramp->levels[0].width = 1;
  ramp->levels[0].height = 256;
  for (uint32_t row = 0; row < 256; ++row) ramp->levels[0].texels.push_back(0xFF000000u | (row << 16));
  f.device->SetTexture(0, ramp.get());
  ASSERT_EQ(f.Draw(LeaningQuad(kWhite, kWhite)), D3D_OK);
  int rgb[3];
  Unpack565(f.Pixel(32, 32), rgb);
  EXPECT_NEAR(rgb[0], 192, 8);  // v = 0.75; affine would give row 128
}

// --- Vertex layouts ----------------------------------------------------------

// The demo's vertex: position, diffuse, specular, texture coordinates (28
// bytes) inside a 44-byte record.
struct WideVertex {
  float x, y, z;
  D3DCOLOR diffuse, specular;
  float u, v;
  float extra[4];
};
static_assert(sizeof(WideVertex) == 44);

TEST(Layouts, StrideLargerThanTheFormatAnd32BitIndices) {
  DeviceFixture f;
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
  ASSERT_EQ(fvf, 450u);
  const WideVertex v[4] = {{-1, 1, 0.5f, kGreen, kRed, 0, 0, {9, 9, 9, 9}},
                           {1, 1, 0.5f, kGreen, kRed, 0, 0, {9, 9, 9, 9}},
                           {1, -1, 0.5f, kGreen, kRed, 0, 0, {9, 9, 9, 9}},
                           {-1, -1, 0.5f, kGreen, kRed, 0, 0, {9, 9, 9, 9}}};
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  Ref<Direct3DVertexBuffer8> vb;
  Ref<Direct3DIndexBuffer8> ib;
  ASSERT_EQ(f.device->CreateVertexBuffer(sizeof v, 0, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(f.device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib), D3D_OK);
  ASSERT_EQ(D3DVertexBuffer8SetData(vb.get(), 0, sizeof v, 0, v), D3D_OK);
  ASSERT_EQ(D3DIndexBuffer8SetData(ib.get(), 0, sizeof indices, 0, indices), D3D_OK);
  f.device->BeginScene();
  EXPECT_EQ(f.device->DrawIndexedWithFormat(vb.get(), sizeof(WideVertex), fvf, ib.get(), 0, 4, 0, 2), D3D_OK);
  f.device->EndScene();
  EXPECT_EQ(f.CountPixels(kGreen565), 64 * 64);  // specular never shows
}

// --- Refused draws -----------------------------------------------------------

// Four vertices and an index buffer of six: a valid call unless a case
// changes something. Nothing may be drawn by a refused call.
struct RefusedCase {
  const char* name;
  std::vector<uint16_t> indices;
  UINT minIndex, numVertices, startIndex, primCount;
  UINT stride = sizeof(ColorVertex);
  UINT baseVertex = 0;
  bool inScene = true;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, DrawsNothing) {
  const RefusedCase& c = GetParam();
  DeviceFixture f;
  const std::vector<ColorVertex> v = {f.At(0, 0, 0.5f, kWhite), f.At(64, 0, 0.5f, kWhite), f.At(64, 64, 0.5f, kWhite),
                                      f.At(0, 64, 0.5f, kWhite)};
  ASSERT_EQ(f.Upload(v.data(), UINT(v.size() * sizeof v[0]), c.indices), D3D_OK);
  f.device->SetIndices(f.ib.get(), c.baseVertex);
  f.device->SetStreamSource(0, f.vb.get(), c.stride);
  if (c.inScene) f.device->BeginScene();
  EXPECT_EQ(f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.minIndex, c.numVertices, c.startIndex, c.primCount),
            D3DERR_INVALIDCALL);
  // This entry has no base vertex; adding it to minIndex reaches the same vertices.
  EXPECT_EQ(f.device->DrawIndexedWithFormat(f.vb.get(), c.stride, kColorFvf, f.ib.get(), c.minIndex + c.baseVertex,
                                            c.numVertices, c.startIndex, c.primCount),
            D3DERR_INVALIDCALL);
  if (c.inScene) f.device->EndScene();
  EXPECT_EQ(f.CountPixels(0), 64 * 64);
}

const std::vector<uint16_t> kQuad = {0, 1, 2, 0, 2, 3};

INSTANTIATE_TEST_SUITE_P(
    Calls, Refused,
    ::testing::Values(RefusedCase{"OutsideAScene", kQuad, 0, 4, 0, 2, sizeof(ColorVertex), 0, false},
                      RefusedCase{"IndexPastNumVertices", {0, 1, 2, 0, 2, 3}, 0, 3, 0, 2},
                      RefusedCase{"IndexBelowMinIndex", {1, 2, 3, 0, 1, 2}, 1, 3, 0, 2},
                      RefusedCase{"IndicesPastTheIndexBuffer", kQuad, 0, 4, 1, 2},
                      RefusedCase{"VerticesPastTheBuffer", kQuad, 0, 5, 0, 2},
                      RefusedCase{"BaseVertexPastTheBuffer", {0, 1, 2}, 0, 3, 0, 1, sizeof(ColorVertex), 2},
                      RefusedCase{"StrideBelowTheFormat", kQuad, 0, 4, 0, 2, 20},
                      RefusedCase{"NoVertices", kQuad, 0, 0, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedDraws, MissingBuffersFormatsAndOtherPrimitives) {
  DeviceFixture f;
  f.device->BeginScene();
  EXPECT_EQ(f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // nothing bound
  EXPECT_EQ(f.device->DrawIndexedWithFormat(nullptr, 24, kColorFvf, nullptr, 0, 3, 0, 1), D3DERR_INVALIDCALL);
  f.device->EndScene();
  const std::vector<ColorVertex> v = {f.At(0, 0, 0.5f, kWhite), f.At(64, 0, 0.5f, kWhite), f.At(0, 64, 0.5f, kWhite)};
  ASSERT_EQ(f.Upload(v.data(), sizeof(ColorVertex) * 3, {0, 1, 2}), D3D_OK);
  f.device->SetStreamSource(0, f.vb.get(), sizeof(ColorVertex));
  f.device->BeginScene();
  EXPECT_EQ(f.device->DrawIndexedPrimitive(1 /* point list */, 0, 3, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 0), D3D_OK);  // nothing to draw
  const DWORD pretransformed = 0x004 | D3DFVF_DIFFUSE, threeTextures = D3DFVF_XYZ | 0x300;
  for (DWORD fvf : {pretransformed, threeTextures, DWORD(0)}) {
    EXPECT_EQ(f.device->SetVertexShader(fvf), D3DERR_INVALIDCALL) << fvf;
    EXPECT_EQ(f.device->DrawIndexedWithFormat(f.vb.get(), sizeof(ColorVertex), fvf, f.ib.get(), 0, 3, 0, 1),
              D3DERR_INVALIDCALL)
        << fvf;
  }
  f.device->EndScene();
  EXPECT_EQ(f.CountPixels(0), 64 * 64);
}

}  // namespace

namespace {

// Vertex bytes and matrices made of arbitrary bit patterns (NaN, infinities,
// huge and tiny values) draw without crashing or reading out of bounds.
TEST(HostileInput, ArbitraryBitPatternsDrawSafely) {
  uint32_t seed = 7;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  // Mostly ordinary numbers, with every kind of special value mixed in.
  auto number = [&] {
    const uint32_t pick = next() % 8;
    if (pick == 0) return std::bit_cast<float>(next());
    const float special[] = {0.0f, -0.0f, 1e-40f, 1e38f, -1e38f, INFINITY, NAN};
    if (pick == 1) return special[next() % 7];
    return float(int(next() % 4001) - 2000) / 500.0f;
  };
  DeviceFixture f(48, 40);
  f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Ref<Direct3DTexture8> texture = MakeRef<Direct3DTexture8>();
  texture->levels.resize(1);
  texture->levels[0] = {3, 5, std::vector<uint32_t>(15, 0xFF808080)};
  f.device->SetTexture(0, texture.get());
  f.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  for (int round = 0; round < 200; ++round) {
    D3DMATRIX m;
    for (auto& row : m.m)
      for (float& e : row) e = next() % 3 ? number() : float(next() % 2);
    f.device->SetTransform(D3DTS_PROJECTION, m);
    f.device->SetRenderState(D3DRS_LIGHTING, round % 2);
    std::vector<ColorVertex> v(9);
    for (ColorVertex& c : v) c = {number(), number(), number(), next(), number(), number()};
    ASSERT_EQ(f.Draw(v), D3D_OK);
  }
  f.Present();
  EXPECT_EQ(f.target.frames, 1);
}

}  // namespace
