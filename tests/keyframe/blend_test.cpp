// Choosing and blending keyframes.
#include <gtest/gtest.h>

#include <cmath>

#include "keyframe_mesh/keyframe_blend.h"

namespace {

// The times split a cycle of 2500 into nearly equal steps of 833, 834 and 833.
struct Table {
  KeyFrame frames[4];
  Table() {
    const int32_t times[4] = {0, 833, 1667, 2500};
    for (int i = 0; i < 4; ++i) frames[i].Time = times[i];
  }
};

// A time that falls on a key opens the next pair at factor 0, so 833 gives frames 1 and 2. The end
// of the cycle has no next pair and closes the last one at factor 1. Between keys, 1250 gives
// (1250 - 833) / 834 = 0.5.
TEST(ChooseKeyFrames, EdgesOfTheCycle) {
  const Table t;
  const int all[4] = {0, 1, 2, 3};
  const struct {
    int32_t elapsed;
    int lower, upper;
    float factor;
  } cases[] = {
      {0, 0, 1, 0.0f},    {832, 0, 1, 832.0f / 833.0f}, {833, 1, 2, 0.0f},
      {1250, 1, 2, 0.5f}, {1667, 2, 3, 0.0f},           {2500, 2, 3, 1.0f},
  };
  for (const auto& c : cases) {
    const KeyFramePair p = ChooseKeyFrames(c.elapsed, t.frames, all, 4);
    EXPECT_EQ(p.lower, c.lower) << c.elapsed;
    EXPECT_EQ(p.upper, c.upper) << c.elapsed;
    EXPECT_FLOAT_EQ(p.factor, c.factor) << c.elapsed;
  }
}

TEST(ChooseKeyFrames, MissingPosesNeitherExtrapolateNorDivideByZero) {
  Table t;
  const int noLast[3] = {0, 1, 2};
  // Without a clamp the factor would be (2400 - 833) / 834, about 1.88.
  KeyFramePair p = ChooseKeyFrames(2400, t.frames, noLast, 3);
  EXPECT_EQ(p.lower, 1);
  EXPECT_EQ(p.upper, 2);
  EXPECT_FLOAT_EQ(p.factor, 1.0f);  // holds the last pose
  // The results are indices into frames, not positions in this list: the first entry gives lower
  // 1.
  const int noFirst[3] = {1, 2, 3};
  p = ChooseKeyFrames(100, t.frames, noFirst, 3);
  EXPECT_EQ(p.lower, 1);
  EXPECT_FLOAT_EQ(p.factor, 0.0f);
  // The span between the poses is now zero, and an unguarded 0 / 0 would give NaN.
  t.frames[1].Time = 0;  // two poses at one moment
  const int same[2] = {0, 1};
  p = ChooseKeyFrames(0, t.frames, same, 2);
  EXPECT_TRUE(std::isfinite(p.factor));
}

TEST(BlendVertices, LerpsEveryFieldWithoutRenormalising) {
  const MeshVertex a{0, 0, 0, 1, 0, 0, 0, 0}, b{2, 4, -2, 0, 1, 0, 1, 0.5f};
  MeshVertex w{};
  BlendVertices(&a, &b, 0.5f, &w, 1);
  EXPECT_FLOAT_EQ(w.x, 1);
  EXPECT_FLOAT_EQ(w.y, 2);
  EXPECT_FLOAT_EQ(w.z, -1);
  EXPECT_FLOAT_EQ(w.tu, 0.5f);
  EXPECT_FLOAT_EQ(w.tv, 0.25f);
  EXPECT_NEAR(std::sqrt(w.nx * w.nx + w.ny * w.ny + w.nz * w.nz), std::sqrt(0.5f), 1e-6f);  // shorter than 1
  MeshVertex out[2] = {{}, {9, 9, 9, 9, 9, 9, 9, 9}};
  BlendVertices(&a, &b, 0.0f, out, 1);  // only `count` vertices are written
  EXPECT_EQ(out[1].x, 9);
  EXPECT_EQ(out[0].nx, 1);
}

}  // namespace
