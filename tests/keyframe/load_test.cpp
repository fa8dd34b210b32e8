// Loading one keyframe: the complete record and each way it stops short.
#include <gtest/gtest.h>

#include "platform/device/d3d8.h"
#include "keyframe_mesh/keyframe.h"
#include "tests/keyframe/fixtures.h"

namespace {

class LoadKeyFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    device_ = CreateOffscreenDevice(64, 64);
    ASSERT_TRUE(device_);
    d3dx_ = CreateD3DX8();
    dir_ = fixtures::FreshDirectory("keyframe_load");
    prefix_ = dir_.string() + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  KeyFrame Load(const std::string& file, int32_t time, std::string* problem) {
    return LoadKeyFrame(d3dx_.get(), device_.get(), prefix_ + file, prefix_, time, problem);
  }

  Ref<Direct3DDevice8> device_;
  Ref<D3DX8> d3dx_;
  std::filesystem::path dir_;
  std::string prefix_;
};

TEST_F(LoadKeyFrameTest, CompleteRecord) {
  fixtures::WriteFile(dir_ / "pose.x", fixtures::QuadMesh("maps/tiny.bmp"));
  fixtures::WriteFile(dir_ / "maps" / "tiny.bmp", fixtures::TinyBmp());
  std::string problem;
  const KeyFrame k = Load("pose.x", 833, &problem);
  EXPECT_EQ(problem, "");
  ASSERT_TRUE(k.Mesh);
  EXPECT_EQ(k.MaterialCount, 2);
  ASSERT_EQ(k.Materials.size(), 2u);
  ASSERT_EQ(k.Textures.size(), 2u);
  EXPECT_TRUE(k.Textures[0]) << "a texture name with a subfolder is the prefix followed by the name";
  EXPECT_FALSE(k.Textures[1]) << "a material without a texture stays untextured";
  EXPECT_EQ(k.Materials[1].Ambient.r, 0.5f);  // ambient copied from diffuse
  EXPECT_EQ(k.Materials[1].Ambient.g, 0.25f);
  EXPECT_EQ(k.Vertices.size(), 4u);
  EXPECT_EQ(k.Time, 833);
  EXPECT_TRUE(IsComplete(k, 4));
  EXPECT_FALSE(IsComplete(k, 5));
}

TEST_F(LoadKeyFrameTest, StopsShortAndSaysWhy) {
  fixtures::WriteFile(dir_ / "no_texture.x", fixtures::QuadMesh("maps/missing.bmp"));
  fixtures::WriteFile(dir_ / "no_normals.x", fixtures::QuadWithoutNormals());
  const struct {
    const char* file;
    bool mesh;
    int32_t materials;
    const char* reason;
  } cases[] = {
      {"absent.x", false, 0, ""},  // the reason is the system's
      {"no_texture.x", true, 2, "texture of material 0"},
      {"no_normals.x", true, 1, "vertex format"},  // the default material
  };
  for (const auto& c : cases) {
    std::string problem;
    const KeyFrame k = Load(c.file, 1667, &problem);
    EXPECT_EQ(bool(k.Mesh), c.mesh) << c.file;
    EXPECT_EQ(k.MaterialCount, c.materials) << c.file;
    EXPECT_TRUE(k.Vertices.empty()) << c.file << ": no snapshot";
    EXPECT_EQ(k.Time, 0) << c.file << ": the time is set only on a complete record";
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.file << ": " << problem;
    EXPECT_FALSE(problem.empty()) << c.file;
    EXPECT_EQ(problem.find(prefix_ + c.file), std::string::npos) << "the caller names the file: " << problem;
    EXPECT_FALSE(IsComplete(k, 4));
  }
}

}  // namespace
