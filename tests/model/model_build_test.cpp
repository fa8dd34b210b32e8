// The robot as built: sound at every density, in view of keyframe_mesh's
// camera, facing it, and moving plainly from pose to pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "keyframe_mesh/model/model_check.h"
#include "keyframe_mesh/model/robot_model.h"
#include "keyframe_mesh/model/robot_texture.h"

namespace {

// Built on the first call and then shared by the tests below, which saves a build per test. It is
// const, so no test can change it for the next.
const KeyframeModel& DefaultModel() {
  static const KeyframeModel model = BuildRobotModel(kDefaultVertexCount);
  return model;
}

class ModelDensity : public testing::TestWithParam<uint32_t> {};

TEST_P(ModelDensity, IsSoundAndNearTheAskedCount) {
  const KeyframeModel model = BuildRobotModel(GetParam());
  EXPECT_EQ(CheckModel(model), std::vector<std::string>{});
  // The tolerance scales with the request: asking for 1000 accepts 970 to 1030 vertices.
  EXPECT_NEAR(static_cast<double>(model.VertexCount()), GetParam(), 0.03 * GetParam());
}

INSTANTIATE_TEST_SUITE_P(Counts, ModelDensity, testing::Values(1000u, kDefaultVertexCount, 5000u, 60000u));

TEST(RobotModel, DefaultCountSuitsTheProgram) {
  EXPECT_GE(DefaultModel().VertexCount(), 1000u);
  EXPECT_LE(DefaultModel().VertexCount(), 5000u);
}

TEST(RobotModel, TooFewVerticesGiveTheCoarsestSoundModel) {
  const KeyframeModel model = BuildRobotModel(1);
  EXPECT_EQ(CheckModel(model), std::vector<std::string>{});
  EXPECT_GT(model.VertexCount(), 100u);
  // Requests of 0 and 1 must end at the same count, so neither is treated as a special case.
  EXPECT_EQ(model.VertexCount(), BuildRobotModel(0).VertexCount());
}

TEST(RobotModel, EveryPoseStandsOnTheFloor) {
  for (int p = 0; p < kPoseCount; ++p) {
    float low = INFINITY;
    for (const ModelVertex& v : DefaultModel().poses[p]) low = std::min(low, v.position.y);
    // Compared without a tolerance, so the lowest vertex of each pose has to land on zero itself,
    // not merely close to it.
    EXPECT_EQ(low, 0.0f) << "pose " << p;
  }
}

// keyframe_mesh's view: world = half turn about y then scale 0.3; eye (0, 75, 60)
// looking at (0, 30, 0); vertical field pi/4 with aspect 1. The larger of
// |x| / (z tan) and |y| / (z tan): at most 1 inside the frame.
float ViewReach(Vec3 model) {
  // The half turn about y negates x and z, so a model point (0, 100, -10) becomes (0, 30, 3) in
  // the world, on the eye's side.
  const Vec3 world = {-0.3f * model.x, 0.3f * model.y, -0.3f * model.z};
  const Vec3 eye = {0, 75, 60};
  const Vec3 forward = Normalized(Vec3{0, 30, 0} - eye);
  const Vec3 right = Normalized(Cross({0, 1, 0}, forward));
  const Vec3 up = Cross(forward, right);
  const Vec3 d = world - eye;
  // Half the height of the view at this point's depth. The target lies 75 from the eye, where the
  // half height is 75 * tan(22.5 degrees), about 31.
  const float extent = Dot(d, forward) * std::tan(3.14159265f / 8);
  return std::max(std::fabs(Dot(d, right)), std::fabs(Dot(d, up))) / extent;
}

TEST(RobotModel, EveryPoseStaysInsideTheProgramsFrame) {
  for (int p = 0; p < kPoseCount; ++p) {
    float reach = 0;
    for (const ModelVertex& v : DefaultModel().poses[p]) reach = std::max(reach, ViewReach(v.position));
    EXPECT_LT(reach, 0.99f) << "pose " << p;
  }
}

TEST(RobotModel, FaceAndChestPicturesLookTowardsMinusZ) {
  const KeyframeModel& m = DefaultModel();
  // A vertex is marked when at least one face with a textured material uses it. Without this,
  // plain vertices whose u and v happen to fall in a band would be judged too.
  std::vector<bool> textured(m.VertexCount(), false);
  for (size_t f = 0; f < m.FaceCount(); ++f)
    if (!m.materials[m.faceMaterials[f]].texture.empty())
      for (int k = 0; k < 3; ++k) textured[m.indices[f * 3 + k]] = true;
  for (TextureBand band : {kHeadBand, kChestBand}) {
    int seen = 0;
    for (size_t i = 0; i < m.VertexCount(); ++i) {
      const ModelVertex& v = m.poses[0][i];
      const bool middle =
          textured[i] && v.u > 0.35f && v.u < 0.65f && v.v > BandV(band, 0.3f) && v.v < BandV(band, 0.7f);
      if (!middle) continue;
      ++seen;
      // For a unit normal, z below -0.5 means it points within 60 degrees of -z.
      EXPECT_LT(v.normal.z, -0.5f) << "u " << v.u << " v " << v.v;
    }
    // Without this the test would pass when no vertex fell in the window, because the check on
    // normals would never run.
    EXPECT_GT(seen, 4);
  }
}

TEST(RobotModel, PosesDifferPlainly) {
  const KeyframeModel& m = DefaultModel();
  for (int p = 0; p + 1 < kPoseCount; ++p) {
    // The largest movement of a single vertex decides, so a pose in which just one limb moves far
    // enough still counts as different.
    float largest = 0;
    for (size_t i = 0; i < m.VertexCount(); ++i)
      largest = std::max(largest, Length(m.poses[p + 1][i].position - m.poses[p][i].position));
    EXPECT_GT(largest, 30.0f) << "pose " << p << " to " << p + 1;
  }
}

}  // namespace
