// The self-check finds each kind of fault the program would suffer from.
#include "keyframe_mesh/model/model_check.h"

#include <gtest/gtest.h>

#include <cmath>

#include "keyframe_mesh/model/robot_model.h"

namespace {

// The coarsest model: every fault shows on it, and it builds quickly.
const KeyframeModel& SoundModel() {
  // Shared by the tests, so those that need a fault work on a copy.
  static const KeyframeModel model = BuildRobotModel(1);
  return model;
}

// A problem reads "kind: details". Searching backwards from position 0 can match only at the
// start, so a kind named later in the details does not count.
bool HasKind(const std::vector<std::string>& problems, const std::string& kind) {
  for (const std::string& p : problems)
    if (p.rfind(kind + ":", 0) == 0) return true;
  return false;
}

struct Fault {
  const char* name;
  const char* kind;  // the problem CheckModel must report
  // A plain function pointer, so the lambdas in the table can't capture anything.
  void (*apply)(KeyframeModel*);
};

const Fault kFaults[] = {
    {"reversed_face", "winding", [](KeyframeModel* m) { std::swap(m->indices[1], m->indices[2]); }},
    {"inward_normals_in_one_pose", "winding",
     [](KeyframeModel* m) {
       // The indices stay as they were. Winding is judged against the normals, so turning the
       // normals round in one pose is reported as a winding problem.
       for (ModelVertex& v : m->poses[2]) v.normal = v.normal * -1;
     }},
    {"pose_3_drifts", "loop", [](KeyframeModel* m) { m->poses[3][5].position.x += 0.001f; }},
    {"pose_short_of_a_vertex", "poses", [](KeyframeModel* m) { m->poses[2].pop_back(); }},
    {"index_past_the_end", "indices",
     [](KeyframeModel* m) { m->indices[7] = static_cast<uint32_t>(m->VertexCount()); }},
    {"face_without_material", "materials",
     [](KeyframeModel* m) { m->faceMaterials[3] = static_cast<uint32_t>(m->materials.size()); }},
    {"no_textured_material", "materials",
     [](KeyframeModel* m) {
       for (ModelMaterial& material : m->materials) material.texture.clear();
     }},
    {"unused_material", "materials",
     [](KeyframeModel* m) {
       // A copy of a material that is already in use, so the one thing wrong with the spare is
       // that no face refers to it.
       ModelMaterial spare = m->materials[1];
       spare.name = "Spare";
       m->materials.push_back(spare);
     }},
    {"floating_above_the_floor", "stance",
     [](KeyframeModel* m) {
       // Poses 0 and 3 move together. Moving pose 0 alone would also break the match between them
       // that the loop check looks for.
       for (int p : {0, 3})
         for (ModelVertex& v : m->poses[p]) v.position.y += 1;
     }},
    {"half_size", "stance",
     [](KeyframeModel* m) {
       // Scaling about the origin keeps a lowest y of 0 at 0, so it is the height that is wrong
       // here and not the contact with the floor.
       for (int p = 0; p < kPoseCount; ++p)
         for (ModelVertex& v : m->poses[p]) v.position = v.position * 0.5f;
     }},
    {"long_normal", "normals", [](KeyframeModel* m) { m->poses[1][0].normal = m->poses[1][0].normal * 1.1f; }},
    {"uv_outside", "uv", [](KeyframeModel* m) { m->poses[1][0].u = 1.5f; }},
    {"nan_position", "values", [](KeyframeModel* m) { m->poses[1][9].position.z = std::nanf(""); }},
};

class ModelCheckFault : public testing::TestWithParam<Fault> {};

TEST_P(ModelCheckFault, IsReported) {
  // Each case damages its own copy, so the shared model stays sound whatever the order of the
  // tests.
  KeyframeModel model = SoundModel();
  GetParam().apply(&model);
  const std::vector<std::string> problems = CheckModel(model);
  // Only the presence of the expected kind is required, since one fault may lead to problems of
  // other kinds as well.
  EXPECT_TRUE(HasKind(problems, GetParam().kind)) << testing::PrintToString(problems);
}

INSTANTIATE_TEST_SUITE_P(Faults, ModelCheckFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

TEST(ModelCheck, SoundModelHasNoProblems) { EXPECT_EQ(CheckModel(SoundModel()), std::vector<std::string>{}); }

TEST(ModelCheck, ManyProblemsOfOneKindAreCountedNotListed) {
  KeyframeModel model = SoundModel();
  // Swapping two corners reverses a face. The indices serve all poses, so each face is wrong once
  // per pose.
  for (size_t f = 0; f < model.FaceCount(); ++f) std::swap(model.indices[f * 3 + 1], model.indices[f * 3 + 2]);
  const std::vector<std::string> problems = CheckModel(model);
  // Four poses of reversed faces: three listed, the rest in one count.
  ASSERT_EQ(problems.size(), 4u);
  // With 100 faces and four poses there would be 400 problems: three listed and "397 more".
  EXPECT_EQ(problems.back(), "winding: " + std::to_string(model.FaceCount() * kPoseCount - 3) + " more");
}

TEST(ModelCheck, ClockwiseIsJudgedFromOutsideLeftHanded) {
  // One triangle in the z = 0 plane, seen from -z: (0,1) -> (1,0) -> (-1,0) is clockwise.
  KeyframeModel m;
  for (std::vector<ModelVertex>& pose : m.poses) {
    pose = {{{0, 1, 0}, {0, 0, -1}}, {{1, 0, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 0, -1}}};
  }
  m.indices = {0, 1, 2};
  m.faceMaterials = {0};
  EXPECT_TRUE(FaceIsClockwise(m, 0, 0));
  // Positions and indices are untouched, so the changed answer comes from the normals alone: they
  // say which side is outside.
  for (ModelVertex& v : m.poses[0]) v.normal = {0, 0, 1};  // now seen from +z, where it turns the other way
  EXPECT_FALSE(FaceIsClockwise(m, 0, 0));
}

}  // namespace
