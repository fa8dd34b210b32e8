// keyframe_mesh driven in-process: the keyframe table, the cycle and its
// restart, and data sets with a pose missing or of another size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "keyframe_mesh/keyframe_mesh.h"
#include "keyframe_mesh/model/model_files.h"
#include "keyframe_mesh/model/robot_model.h"
#include "keyframe_mesh/model/robot_texture.h"
#include "tests/keyframe/fixtures.h"

namespace {

namespace fs = std::filesystem;

RunOptions Headless(const std::string& dataDir) { return SteppedHeadless("keyframe_mesh", 0, dataDir); }

// A copy of the generated model, which the tests then damage.
fs::path CopyOfModel(const std::string& name) {
  const fs::path dir = fixtures::FreshDirectory(name);
  for (int i = 0; i < 4; ++i) {
    const std::string file = "frame" + std::to_string(i) + ".x";
    fs::copy_file(fs::path(MC_MODEL_DIR) / file, dir / file);
  }
  fs::copy(fs::path(MC_MODEL_DIR) / "textures", dir / "textures", fs::copy_options::recursive);
  return dir;
}

bool SameVertices(const KeyFrame& a, const KeyFrame& b) {
  return a.Vertices.size() == b.Vertices.size() &&
         std::memcmp(a.Vertices.data(), b.Vertices.data(), a.Vertices.size() * sizeof(MeshVertex)) == 0;
}

// a + 1 * (b - a) need not be b in the last bit.
bool NearVertices(const KeyFrame& a, const KeyFrame& b) {
  if (a.Vertices.size() != b.Vertices.size()) return false;
  const float* x = &a.Vertices[0].x;
  const float* y = &b.Vertices[0].x;
  for (size_t i = 0; i < a.Vertices.size() * 8; ++i)
    if (std::abs(x[i] - y[i]) > 1e-4f * (1.0f + std::abs(y[i]))) return false;
  return true;
}

TEST(KeyframeProgram, TableAndCycle) {
  const fs::path dir = CopyOfModel("keyframe_cycle");
  RunOptions o = Headless(dir.string());
  o.startTick = 1000;
  KeyframeMesh form(o);
  ASSERT_TRUE(form.Start()) << form.FailureReason();
  ASSERT_EQ(form.KeyFrames.size(), 4u);
  const int32_t times[4] = {0, 833, 1667, 2500};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form.KeyFrames[i].Time, times[i]);
  EXPECT_EQ(form.WorkingFrame.Time, 0);
  EXPECT_EQ(form.UsableKeyFrames().size(), 4u);
  EXPECT_NE(form.WorkingFrame.Mesh.get(), form.KeyFrames[0].Mesh.get()) << "the working frame is a load of its own";
  EXPECT_EQ(form.AnimationStartTick, 1000);

  const struct {
    int32_t elapsed;
    int equalTo;  // the keyframe the working vertices equal
    bool exact;
  } steps[] = {{0, 0, true}, {833, 1, true}, {1667, 2, true}, {2500, 3, false}, {2501, 0, true}};
  for (const auto& s : steps) {
    host::UseSteppedClock(1000 + s.elapsed, 0);
    form.UpdateKeyFrames();
    const KeyFrame& expected = form.KeyFrames[s.equalTo];
    EXPECT_TRUE(s.exact ? SameVertices(form.WorkingFrame, expected) : NearVertices(form.WorkingFrame, expected))
        << "elapsed " << s.elapsed;
  }
  // The restart took a fresh reading; the next frame measures from it.
  EXPECT_EQ(form.AnimationStartTick, 3501);
  host::UseSteppedClock(3501 + 833, 0);
  form.UpdateKeyFrames();
  EXPECT_TRUE(SameVertices(form.WorkingFrame, form.KeyFrames[1]));
  host::UseSteppedClock(7000, 0);  // 2600 past the new start: restart again
  form.UpdateKeyFrames();
  EXPECT_EQ(form.AnimationStartTick, 7000);
  EXPECT_TRUE(SameVertices(form.WorkingFrame, form.KeyFrames[0]));
  // After all that blending keyframe 0 still holds its vertices as loaded.
  std::string problem;
  const KeyFrame fresh = LoadKeyFrame(form.D3DXObject.get(), form.Device.get(), (dir / "frame0.x").string(),
                                      dir.string() + "/", 0, &problem);
  EXPECT_TRUE(SameVertices(fresh, form.KeyFrames[0])) << problem;
  form.Shutdown();
  host::UseRealClock();
  fs::remove_all(dir);
}

// A model large enough to be blended and sent in several parts on the
// device's threads: the working vertices and the vertex buffer are the
// whole-array blend, bit for bit, on one thread or four.
TEST(KeyframeProgram, LargeModelBlendsInParts) {
  const fs::path dir = fixtures::FreshDirectory("keyframe_large");
  std::string why;
  ASSERT_TRUE(WriteModelFiles(BuildRobotModel(40000), PaintRobotTexture(), dir.string(), &why)) << why;
  RunOptions o = Headless(dir.string());
  o.startTick = 0;
  KeyframeMesh form(o);
  ASSERT_TRUE(form.Start()) << form.FailureReason();
  const uint32_t n = form.WorkingFrame.Mesh->GetNumVertices();
  ASSERT_GT(n, 35000u);
  std::vector<MeshVertex> expected(n), sent(n);
  for (UINT threads : {1u, 4u}) {
    form.Device->SetThreadCount(threads);
    for (int32_t elapsed : {400, 1250, 2100}) {
      host::UseSteppedClock(elapsed, 0);
      form.UpdateKeyFrames();
      const KeyFramePair pair = ChooseKeyFrames(elapsed, form.KeyFrames.data(), form.UsableKeyFrames().data(),
                                                int(form.UsableKeyFrames().size()));
      BlendVertices(form.KeyFrames[pair.lower].Vertices.data(), form.KeyFrames[pair.upper].Vertices.data(), pair.factor,
                    expected.data(), n);
      ASSERT_EQ(D3DXMeshVertexBuffer8GetData(form.WorkingFrame.Mesh.get(), 0, int32_t(n * sizeof(MeshVertex)), 0,
                                             sent.data()),
                D3D_OK);
      EXPECT_EQ(std::memcmp(form.WorkingFrame.Vertices.data(), expected.data(), n * sizeof(MeshVertex)), 0)
          << threads << " threads, " << elapsed << " ms";
      EXPECT_EQ(std::memcmp(sent.data(), expected.data(), n * sizeof(MeshVertex)), 0)
          << threads << " threads, " << elapsed << " ms";
    }
  }
  form.Shutdown();
  host::UseRealClock();
  fs::remove_all(dir);
}

struct BrokenData {
  const char* name;
  void (*damage)(const fs::path& dir);
  size_t usable;
  bool workingMesh;
};

void PrintTo(const BrokenData& c, std::ostream* os) { *os << c.name; }

const BrokenData kBrokenData[] = {
    {"pose_missing", [](const fs::path& d) { fs::remove(d / "frame2.x"); }, 3, true},
    {"other_vertex_count", [](const fs::path& d) { fixtures::WriteFile(d / "frame1.x", fixtures::QuadMesh("")); }, 3,
     true},
    {"texture_missing", [](const fs::path& d) { fs::remove_all(d / "textures"); }, 0, true},
    {"first_pose_missing", [](const fs::path& d) { fs::remove(d / "frame0.x"); }, 0, false},
    {"nothing_there",
     [](const fs::path& d) {
       fs::remove_all(d);
       fs::create_directories(d);
     },
     0, false},
};

class IncompleteData : public testing::TestWithParam<BrokenData> {};

TEST_P(IncompleteData, KeepsRunning) {
  const BrokenData& c = GetParam();
  const fs::path dir = CopyOfModel(c.name);
  c.damage(dir);
  RunOptions o = Headless(dir.string());
  o.step = 40;
  KeyframeMesh form(o);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(form.Start()) << c.name << ": " << form.FailureReason();
  for (int i = 0; i < 80; ++i) form.RunIteration();  // more than a whole cycle
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(form.UsableKeyFrames().size(), c.usable) << c.name;
  EXPECT_EQ(bool(form.WorkingFrame.Mesh), c.workingMesh) << c.name;
  EXPECT_NE(said.find("keyframe_mesh: "), std::string::npos) << c.name << ": the problem is reported";
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    for (const char* pose : {"frame0.x", "frame1.x", "frame2.x", "frame3.x"}) {
      const std::string file = (dir / pose).string();
      const size_t first = line.find(file);
      EXPECT_TRUE(first == std::string::npos || line.find(file, first + 1) == std::string::npos)
          << c.name << ": a warning names its file once: " << line;
    }
  }
  form.Shutdown();
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(KeyframeProgram, IncompleteData, testing::ValuesIn(kBrokenData),
                         [](const testing::TestParamInfo<BrokenData>& info) { return std::string(info.param.name); });

// Every pose fails the same way: one warning per file, in pose order (the
// files are read at once, reported in turn), frame0.x named once although
// the working mesh is made from it too, then the reason the model stands.
TEST(KeyframeProgram, WarningsComeOncePerPoseInOrder) {
  const fs::path dir = CopyOfModel("keyframe_warnings");
  fs::remove_all(dir / "textures");
  KeyframeMesh form(Headless(dir.string()));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(form.Start()) << form.FailureReason();
  const std::string said = testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  std::istringstream in(said);
  for (std::string line; std::getline(in, line);)
    if (line.find("message box") == std::string::npos) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << said;
  for (int i = 0; i < 4; ++i) {
    const std::string file = (dir / ("frame" + std::to_string(i) + ".x")).string();
    EXPECT_EQ(lines[size_t(i)].rfind("keyframe_mesh: " + file + ": texture of material 0", 0), 0u) << lines[size_t(i)];
  }
  EXPECT_NE(lines[4].find("fewer than two usable poses"), std::string::npos) << lines[4];
  form.Shutdown();
  fs::remove_all(dir);
}

}  // namespace
