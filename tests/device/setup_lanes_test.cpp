// The setup's front in lanes decides as SetupTriangle does, lane by lane:
// what it keeps SetupTriangle keeps with the same bounds, what it drops
// SetupTriangle drops, whatever the cull mode.
#include <gtest/gtest.h>

#include <random>

#include "platform/device/raster.h"
#include "platform/device/setup_lanes.h"

namespace {

TEST(SetupLanes, DecidesAsSetupTriangle) {
  std::mt19937 random(7);
  // Spreads in 1/16 pixel: slivers, triangles within 4 x 4 pixels (the
  // coverage test), larger ones, and ones too wide for 32-bit areas.
  const int spreads[] = {3, 20, 70, 200, 40000};
  int kept = 0, dropped = 0, general = 0;
  for (DWORD cull : {DWORD(D3DCULL_NONE), DWORD(D3DCULL_CW), DWORD(D3DCULL_CCW)})
    for (int round = 0; round < 4000; ++round) {
      ScreenVertex v[4][3] = {};
      I4 p[6], codes = {};
      for (int k = 0; k < 4; ++k) {
        const int spread = spreads[random() % 5];
        const int32_t cx = int32_t(random() % 20000) - 5000, cy = int32_t(random() % 20000) - 5000;
        for (int m = 0; m < 3; ++m) {
          v[k][m].fx = cx + int32_t(random() % uint32_t(spread));
          v[k][m].fy = cy + int32_t(random() % uint32_t(spread));
          p[2 * m][k] = v[k][m].fx;
          p[2 * m + 1][k] = v[k][m].fy;
        }
        if (random() % 16 == 0) codes[k] = -1;  // a vertex needs clipping
      }
      const FrontLanes f = TriangleFront(p[0], p[1], p[2], p[3], p[4], p[5], codes, cull);
      for (int k = 0; k < 4; ++k) {
        TriangleSetup t;
        const bool setUp = SetupTriangle(v[k][0], v[k][1], v[k][2], cull, &t);
        if (f.general >> k & 1) {
          ++general;
          continue;
        }
        ASSERT_EQ(codes[k], 0) << "a lane needing the general path was decided in lanes";
        ASSERT_EQ(bool(f.facing >> k & 1), setUp) << "round " << round << " lane " << k << " cull " << cull;
        if (!setUp) {
          ++dropped;
          continue;
        }
        ++kept;
        EXPECT_EQ(f.minX[k], t.minX);
        EXPECT_EQ(f.maxX[k], t.maxX);
        EXPECT_EQ(f.minY[k], t.minY);
        EXPECT_EQ(f.maxY[k], t.maxY);
        // The clockwise order gives SetupTriangle's edges.
        const ScreenVertex& b = v[k][(f.clockwise >> k & 1) ? 1 : 2];
        EXPECT_EQ(t.edges[0].a, -int64_t(b.fy - v[k][0].fy) * kSubpixelScale);
      }
    }
  // Every kind of lane was seen.
  EXPECT_GT(kept, 1000);
  EXPECT_GT(dropped, 1000);
  EXPECT_GT(general, 1000);
}

}  // namespace
