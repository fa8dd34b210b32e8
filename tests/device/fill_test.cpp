// Point and wireframe fill: which pixels an outline covers, and that
// culling and the depth test still apply to it.
#include <gtest/gtest.h>

#include <vector>

#include "tests/device/device_fixture.h"

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// A clockwise right triangle with its corners on pixel centres:
// (8, 8), (40, 8), (8, 40).
std::vector<ColorVertex> Corner(const DeviceFixture& f, bool clockwise = true) {
  const ColorVertex a = f.At(8, 8, 0.5f, kWhite), b = f.At(40, 8, 0.5f, kWhite), c = f.At(8, 40, 0.5f, kWhite);
  return clockwise ? std::vector<ColorVertex>{a, b, c} : std::vector<ColorVertex>{a, c, b};
}

TEST(FillMode, WireframeDrawsEachEdgeOnePixelWide) {
  DeviceFixture f;
  ASSERT_EQ(f.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME), D3D_OK);
  ASSERT_EQ(f.Draw(Corner(f)), D3D_OK);
  f.Present();
  // The top edge: row 8 from x = 8 up to, not including, its far end.
  for (int x = 8; x < 40; ++x) EXPECT_EQ(f.target.At(x, 8), kWhite565) << x;
  EXPECT_EQ(f.target.At(8, 7), 0);
  EXPECT_EQ(f.target.At(8, 9), kWhite565);  // the left edge, going up to (8, 8)
  // Inside stays empty; the diagonal has exactly one pixel per row.
  EXPECT_EQ(f.target.At(16, 16), 0);
  for (int y = 12; y < 36; ++y) {
    int lit = 0;
    for (int x = 10; x < 44; ++x) lit += f.target.At(x, y) == kWhite565;
    EXPECT_EQ(lit, 1) << "row " << y;
  }
  // Each edge leaves out its right or bottom end, as the fill rule does for
  // triangles: (40, 8) is left out by both edges that meet there and (8, 8)
  // is drawn by both, so 3 x 32 pixels less the one drawn twice.
  EXPECT_EQ(f.target.At(40, 8), 0);
  EXPECT_EQ(f.target.At(8, 40), kWhite565);
  EXPECT_EQ(f.CountPixels(kWhite565), 95);
}

TEST(FillMode, PointDrawsOnePixelPerVertex) {
  DeviceFixture f;
  ASSERT_EQ(f.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT), D3D_OK);
  ASSERT_EQ(f.Draw(Corner(f)), D3D_OK);
  EXPECT_EQ(f.CountPixels(kWhite565), 3);
  EXPECT_EQ(f.target.At(8, 8), kWhite565);
  EXPECT_EQ(f.target.At(40, 8), kWhite565);
  EXPECT_EQ(f.target.At(8, 40), kWhite565);
}

TEST(FillMode, OutlinesAreCulledAndDepthTested) {
  for (DWORD mode : {D3DFILL_POINT, D3DFILL_WIREFRAME}) {
    DeviceFixture f;
    ASSERT_EQ(f.device->SetRenderState(D3DRS_FILLMODE, mode), D3D_OK);
    ASSERT_EQ(f.Draw(Corner(f, /*clockwise=*/false)), D3D_OK);
    EXPECT_EQ(f.CountPixels(kWhite565), 0) << "culled, mode " << mode;
    // A solid triangle nearer than the outline, and larger, hides it.
    ASSERT_EQ(f.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID), D3D_OK);
    ASSERT_EQ(f.Draw({f.At(0, 0, 0.25f, 0xFFFF0000), f.At(64, 0, 0.25f, 0xFFFF0000), f.At(0, 64, 0.25f, 0xFFFF0000)}),
              D3D_OK);
    ASSERT_EQ(f.device->SetRenderState(D3DRS_FILLMODE, mode), D3D_OK);
    ASSERT_EQ(f.Draw(Corner(f)), D3D_OK);
    EXPECT_EQ(f.CountPixels(kWhite565), 0) << "hidden, mode " << mode;
  }
}

TEST(FillMode, ClippedTriangleOutlinesItsClippedPolygon) {
  DeviceFixture f;
  ASSERT_EQ(f.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME), D3D_OK);
  ASSERT_EQ(f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  // Depth runs past the far plane at one corner: the far plane cuts it.
  std::vector<ColorVertex> v = Corner(f);
  v[1].z = 3.0f;
  ASSERT_EQ(f.Draw(v), D3D_OK);
  f.Present();
  EXPECT_EQ(f.target.At(8, 20), kWhite565);  // the left edge stays whole
  EXPECT_EQ(f.target.At(39, 8), 0);          // the top edge is cut short
  EXPECT_EQ(f.target.At(10, 8), kWhite565);
}

TEST(FillMode, RefusesUnknownModes) {
  DeviceFixture f;
  EXPECT_EQ(f.device->SetRenderState(D3DRS_FILLMODE, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetRenderState(D3DRS_FILLMODE, 4), D3DERR_INVALIDCALL);
}

}  // namespace
