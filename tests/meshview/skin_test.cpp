// Skinning against answers worked out by hand, the pose rules it rests on,
// and the same bits on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "meshview/pose.h"
#include "meshview/skin.h"
#include "meshview/viewer.h"
#include "platform/device/d3d8.h"
#include "platform/host/window.h"
#include "platform/util/file_read.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/corpus.h"

namespace {

// Two bones: Bone1 at the origin, Bone2 two units along x from it. The set
// (1000 ticks a second, so a tick is a millisecond; no options, so it loops
// every 100 ms) turns Bone1 from 0 to 90 degrees about z (x towards y) and
// slides Bone2 from x = 2 to x = 4. The quaternion is stored conjugated, as
// exporters write it: (cos 45, 0, 0, -sin 45) is +90 degrees.
// Vertices: v0 on Bone1 only; v1 half on each bone; v2 on Bone2 only; v3 has
// no weights (it stays with the mesh's frame); v4's weights sum to 0.
const char* kTwoBones = R"(xof 0303txt 0032
Frame Root {
  Frame Bone1 {
    Frame Bone2 { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2,0,0,1;; } }
  }
  Mesh Strip {
    5; 1;0;0;, 3;0;0;, 3;1;0;, 0;5;0;, 1;1;0;;
    3; 3;0,1,2;, 3;0,2,3;, 3;0,3,4;;
    MeshNormals { 1; 1;0;0;; 3; 3;0,0,0;, 3;0,0,0;, 3;0,0,0;; }
    SkinWeights { "Bone1"; 3; 0, 1, 4; 1.0, 0.5, 0.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    SkinWeights { "Bone2"; 2; 1, 2; 0.5, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, -2,0,0,1;; }
  }
}
AnimTicksPerSecond { 1000; }
AnimationSet Bend {
  Animation { { Bone1 } AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 100; 4; 0.70710678,0,0,-0.70710678;;; } }
  Animation { { Bone2 } AnimationKey { 2; 2; 0; 3; 2,0,0;;, 100; 3; 4,0,0;;; } }
}
)";

XScene Read(const std::string& text) {
  XScene scene;
  std::string reason;
  EXPECT_TRUE(ReadXScene(text.data(), text.size(), &scene, &reason)) << reason;
  return scene;
}

struct Vec {
  float x, y, z;
};

Vec At(const std::vector<uint8_t>& vertices, uint32_t stride, uint32_t v, uint32_t offset) {
  Vec out;
  std::memcpy(&out, &vertices[size_t(v) * stride + offset], sizeof out);
  return out;
}

void ExpectNear(Vec actual, Vec expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

TEST(Skin, TwoBonesAtThreeTimesAsWorkedOutByHand) {
  const XScene scene = Read(kTwoBones);
  ScenePose pose(scene);
  MeshSkin skin(scene);
  ASSERT_TRUE(skin.Skinned());
  std::vector<uint8_t> vertices = scene.mesh.vertices;
  // At time t the set is at f = (t mod 100) / 100: Bone1 turned by 90f degrees,
  // Bone2 at 2 + 2f. Skin matrices: Bone1 R; Bone2 T(-2) T(2 + 2f) R = T(2f) R.
  for (const double t : {0.0, 50.0, 125.0}) {
    const double f = std::fmod(t, 100.0) / 100.0, angle = f * M_PI / 2;
    const float c = float(std::cos(angle)), s = float(std::sin(angle)), g = float(f);
    pose.Evaluate(0, t);
    skin.Apply(pose, vertices.data(), nullptr);
    const uint32_t stride = scene.mesh.stride;
    SCOPED_TRACE(t);
    ExpectNear(At(vertices, stride, 0, 0), {c, s, 0}, "v0: (1, 0) turned");
    ExpectNear(At(vertices, stride, 1, 0), {(3 + g) * c, (3 + g) * s, 0}, "v1: half (3, 0), half (3 + 2f, 0), turned");
    ExpectNear(At(vertices, stride, 2, 0), {(3 + 2 * g) * c - s, (3 + 2 * g) * s + c, 0}, "v2: (3 + 2f, 1) turned");
    ExpectNear(At(vertices, stride, 3, 0), {0, 5, 0}, "v3: no weights, with its mesh's frame");
    ExpectNear(At(vertices, stride, 4, 0), {0, 0, 0}, "v4: weights as stored, summing to 0");
    ExpectNear(At(vertices, stride, 0, 12), {c, s, 0}, "v0 normal turned");
    ExpectNear(At(vertices, stride, 1, 12), {c, s, 0}, "v1 normal turned, its length kept");
    ExpectNear(At(vertices, stride, 3, 12), {1, 0, 0}, "v3 normal unchanged");
  }
}

TEST(Skin, BindPoseUsesTheFilesOwnFrames) {
  const XScene scene = Read(kTwoBones);
  ScenePose pose(scene);
  MeshSkin skin(scene);
  std::vector<uint8_t> vertices(scene.mesh.vertices.size(), 0);
  pose.Evaluate(-1, 0);
  skin.BindPose(pose, vertices.data(), nullptr);
  // Offsets undo the bones' rest frames, so the rest pose is the file's positions (v4's zero weights aside).
  const uint32_t stride = scene.mesh.stride;
  ExpectNear(At(vertices, stride, 1, 0), {3, 0, 0}, "v1");
  ExpectNear(At(vertices, stride, 2, 0), {3, 1, 0}, "v2");
  ExpectNear(At(vertices, stride, 4, 0), {0, 0, 0}, "v4");
}

TEST(Pose, ClosedSetsWrapOpenOnesHoldTheirEndsAndBadKeysKeepTheFrame) {
  std::string text = kTwoBones;
  const size_t bone2 = text.find("{ Bone2 }");
  text.insert(bone2 + 9, " AnimationOptions { 0; 1; }");
  const XScene scene = Read(text);
  ScenePose pose(scene);
  const int bone1 = 1, bone2Frame = 2;
  pose.Evaluate(0, 175);  // Bone1 loops to 75 ms; Bone2 (open) holds its last key
  EXPECT_NEAR(pose.Local(bone1)[1], std::sin(0.75 * M_PI / 2), 1e-6);
  EXPECT_DOUBLE_EQ(pose.Local(bone2Frame)[12], 4.0);
  pose.Evaluate(0, -30);  // before the start: the loop from its end, the open one at its first key
  EXPECT_NEAR(pose.Local(bone1)[1], std::sin(0.70 * M_PI / 2), 1e-6);
  EXPECT_DOUBLE_EQ(pose.Local(bone2Frame)[12], 2.0);
  EXPECT_NEAR(pose.Combined(bone2Frame)[13], 2.0 * std::sin(0.70 * M_PI / 2), 1e-6);  // child first, then parent

  // Text cannot spell NaN; binary files can.
  XScene bad = Read(kTwoBones);
  bad.sets[0].animations[1].keys[0].values[3] = std::nanf("");
  ScenePose badPose(bad);
  badPose.Evaluate(0, 60);
  EXPECT_DOUBLE_EQ(badPose.Local(bone2Frame)[12], 2.0);  // the frame's own transform
  badPose.Evaluate(0, std::nan(""));
  EXPECT_DOUBLE_EQ(badPose.Local(bone1)[0], 1.0);
}

// A time or a rate that overflows the tick (1e308 ms at 4800 ticks a second;
// 5 s at 1e308 ticks a second) is taken to the set's end, which the closed
// set wraps to its start; a negative one to the start. Before, the wrapped
// tick was NaN and the key search ran one past the last key (the sanitizers
// see the read). Huge ticks that do not overflow wrap in double precision.
TEST(Pose, TicksThatOverflowGoToTheSetsEnds) {
  auto rated = [](const char* rate) {
    std::string text = kTwoBones;
    return Read(text.replace(text.find("1000; }"), 4, rate));
  };
  const XScene normal = Read(kTwoBones), fast = rated("1e308"), usual = rated("4800");
  ASSERT_EQ(fast.ticksPerSecond, 1e308);
  ScenePose start(normal);
  start.Evaluate(0, 0);
  const struct {
    const XScene& scene;
    double timeMs;
    bool atStart;
  } cases[] = {{usual, 1e308, true}, {usual, -1e308, true}, {normal, INFINITY, true}, {normal, -INFINITY, true},
               {fast, 5000, true},   {fast, -5000, true},   {normal, 1e308, false},   {normal, -1e308, false}};
  for (const auto& c : cases) {
    ScenePose pose(c.scene);
    pose.Evaluate(0, c.timeMs);
    for (int f = 0; f < 3; ++f)
      for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(std::isfinite(pose.Combined(f)[i])) << c.timeMs;
        if (c.atStart) {
          EXPECT_EQ(pose.Combined(f)[i], start.Combined(f)[i]) << c.timeMs << " frame " << f;
        }
      }
  }
}

TEST(Skin, SameBitsOnAnyNumberOfThreads) {
  const std::filesystem::path file = test_support::CorpusDir() / "asp_BCN_Epileptic.X";
  MC_REQUIRE_CORPUS_FILE(file);
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_EQ(ReadWholeFile(file, &bytes, &why), FileRead::kOk) << why;
  XScene scene;
  std::string reason;
  ASSERT_TRUE(ReadXScene(bytes.data(), bytes.size(), &scene, &reason)) << reason;
  ASSERT_GT(scene.mesh.vertexCount, MeshSkin::kJobVertices);  // more than one job
  ScenePose pose(scene);
  MeshSkin skin(scene);
  pose.Evaluate(0, 1234.5);
  std::vector<uint8_t> one = scene.mesh.vertices, many = scene.mesh.vertices;
  skin.Apply(pose, one.data(), nullptr);
  Ref<Direct3DDevice8> device = CreateOffscreenDevice(4, 4);
  ASSERT_EQ(device->SetThreadCount(4), D3D_OK);
  skin.Apply(pose, many.data(), device.get());
  EXPECT_EQ(one, many);
  EXPECT_NE(one, scene.mesh.vertices);
}

}  // namespace

namespace {

// A window's frame of a skinned model, overlay included: pose, skin on the
// device's threads, draws, text and present allocate nothing once the set
// has played through once.
TEST(MeshviewFrame, AllocatesNothingOnceRunning) {
  const std::filesystem::path file = test_support::CorpusDir() / "asp_BCN_Epileptic.X";
  MC_REQUIRE_CORPUS_FILE(file);
  ViewModel model;
  std::string reason;
  ASSERT_TRUE(LoadViewModel(file.string(), &model, &reason)) << reason;
  host::WindowConfig config;
  config.headless = true;
  std::unique_ptr<host::Window> window = host::CreateWindow(config, &reason);
  Viewer viewer(model);
  ASSERT_TRUE(viewer.Start(window->Handle(), 320, 240, true, &reason)) << reason;
  ViewCamera camera;
  camera.Frame(model.box);
  ViewState state;
  state.set = 0;
  // Once through the set first: the device's queues grow to the busiest frame's size and stay.
  for (state.timeMs = 0; state.timeMs < model.pose->DurationMs(0); state.timeMs += 100) viewer.Draw(camera, state);
  const long before = AllocationCount();
  for (double t : {100.0, 900.0, 2500.0}) {
    state.timeMs = t;
    viewer.Draw(camera, state);
  }
  state.bindPose = true;
  viewer.Draw(camera, state);
  EXPECT_EQ(AllocationCount() - before, 0);
}

}  // namespace
