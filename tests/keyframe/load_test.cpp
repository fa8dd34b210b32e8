// Loading one keyframe: the complete record and each way it stops short.
#include <gtest/gtest.h>

#include <cstring>

#include "keyframe_mesh/keyframe.h"
#include "platform/device/d3d8.h"
#include "tests/keyframe/fixtures.h"

namespace {

// Gives each test its own offscreen device, D3DX object and empty directory, which is deleted
// again afterwards. Tests write their data set into the directory and then load it, singly through
// Load or as a batch through LoadKeyFrames.
class LoadKeyFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    device_ = CreateOffscreenDevice(64, 64);
    // A fatal failure in SetUp makes googletest skip the test body, so the tests can use the
    // device without checking it.
    ASSERT_TRUE(device_);
    d3dx_ = CreateD3DX8();
    dir_ = fixtures::FreshDirectory("keyframe_load");
    // The slash must be there: file names are appended to the prefix as plain text, here and for
    // the textures a mesh names.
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
  // The second argument is the vertex count the caller needs. This record has four vertices, so
  // asking for five turns it down although nothing in it is missing.
  EXPECT_TRUE(IsComplete(k, 4));
  EXPECT_FALSE(IsComplete(k, 5));
}

TEST_F(LoadKeyFrameTest, StopsShortAndSaysWhy) {
  fixtures::WriteFile(dir_ / "no_texture.x", fixtures::QuadMesh("maps/missing.bmp"));
  fixtures::WriteFile(dir_ / "no_normals.x", fixtures::QuadWithoutNormals());
  // Each row stops at a later stage, and what was reached before stays in the record: no mesh at
  // all, then a mesh with both materials but a texture that can't be loaded, then a mesh whose
  // vertex layout is refused.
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
    // The time passed in is not zero, so a Time of 0 below shows that it was never stored.
    const KeyFrame k = Load(c.file, 1667, &problem);
    EXPECT_EQ(bool(k.Mesh), c.mesh) << c.file;
    EXPECT_EQ(k.MaterialCount, c.materials) << c.file;
    EXPECT_TRUE(k.Vertices.empty()) << c.file << ": no snapshot";
    EXPECT_EQ(k.Time, 0) << c.file << ": the time is set only on a complete record";
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.file << ": " << problem;
    // Where the wording is left to the system, this is the check that insists on a message.
    EXPECT_FALSE(problem.empty()) << c.file;
    EXPECT_EQ(problem.find(prefix_ + c.file), std::string::npos) << "the caller names the file: " << problem;
    EXPECT_FALSE(IsComplete(k, 4));
  }
}

// Compares bytes, so even a difference in the last bit counts. Two empty snapshots are equal,
// which lets poses that failed in both loads match; they are settled before memcmp, which must not
// be given the null pointers an empty vector may return.
bool SameVertices(const KeyFrame& a, const KeyFrame& b) {
  return a.Vertices.size() == b.Vertices.size() &&
         (a.Vertices.empty() ||
          std::memcmp(a.Vertices.data(), b.Vertices.data(), a.Vertices.size() * sizeof(MeshVertex)) == 0);
}

// Read in parallel or one by one, each pose comes out the same, problems
// included, in path order.
TEST_F(LoadKeyFrameTest, PosesLoadedTogetherMatchOneByOne) {
  fixtures::WriteFile(dir_ / "maps" / "tiny.bmp", fixtures::TinyBmp());
  // The lift differs per pose, so vertices that land in the wrong slot show up.
  for (int i = 0; i < 6; ++i)
    fixtures::WriteFile(dir_ / ("pose" + std::to_string(i) + ".x"), fixtures::QuadMesh("maps/tiny.bmp", float(i)));
  // Overwrites two of the good files: pose 2 now names a missing texture, and pose 4 has a face
  // using index 9 in a mesh of three vertices.
  fixtures::WriteFile(dir_ / "pose2.x", fixtures::QuadMesh("maps/missing.bmp"));
  fixtures::WriteFile(dir_ / "pose4.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,9;; }\n");
  std::vector<std::string> paths;
  std::vector<int32_t> times;
  for (int i = 0; i < 7; ++i) {  // pose6.x does not exist
    paths.push_back(prefix_ + "pose" + std::to_string(i) + ".x");
    times.push_back(100 * i);
  }
  // Set before the batch load so that it has several threads to read the files on.
  ASSERT_EQ(device_->SetThreadCount(4), D3D_OK);
  std::vector<std::string> problems;
  const std::vector<KeyFrame> together = LoadKeyFrames(d3dx_.get(), device_.get(), paths, prefix_, times, &problems);
  // A pose that fails still takes up its slot, so index i means the same file in paths, times,
  // problems and frames. The loop below relies on that.
  ASSERT_EQ(together.size(), paths.size());
  ASSERT_EQ(problems.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string problem;
    const KeyFrame alone = LoadKeyFrame(d3dx_.get(), device_.get(), paths[i], prefix_, times[i], &problem);
    EXPECT_EQ(problems[i], problem) << paths[i];
    EXPECT_EQ(bool(together[i].Mesh), bool(alone.Mesh)) << paths[i];
    EXPECT_EQ(together[i].MaterialCount, alone.MaterialCount) << paths[i];
    EXPECT_EQ(together[i].Time, alone.Time) << paths[i];
    EXPECT_TRUE(SameVertices(together[i], alone)) << paths[i];
  }
  // The loop only shows that both ways of loading agree. These fixed expectations catch the case
  // where both go wrong alike.
  EXPECT_TRUE(problems[0].empty() && problems[1].empty() && problems[3].empty() && problems[5].empty());
  EXPECT_NE(problems[2].find("texture of material 0"), std::string::npos) << problems[2];
  EXPECT_NE(problems[4].find("line 2: Mesh: face 0 index 9 out of range"), std::string::npos) << problems[4];
  EXPECT_FALSE(problems[6].empty());
  // Pose 3 was lifted by 3 and pose 1 by 1, so the same vertex differs by 2 in y.
  EXPECT_EQ(together[3].Vertices[0].y - together[1].Vertices[0].y, 2.0f) << "each pose from its own file";
}

// The working copy blends into a mesh of its own: the pose it came from keeps
// its vertices; materials, subsets and textures are the same.
TEST_F(LoadKeyFrameTest, WorkingCopyHasAMeshOfItsOwn) {
  fixtures::WriteFile(dir_ / "pose.x", fixtures::QuadMesh("maps/tiny.bmp"));
  fixtures::WriteFile(dir_ / "maps" / "tiny.bmp", fixtures::TinyBmp());
  std::string problem;
  const KeyFrame pose = Load("pose.x", 0, &problem);
  ASSERT_TRUE(IsComplete(pose, 4)) << problem;
  KeyFrame copy = WorkingCopy(pose, &problem);
  EXPECT_EQ(problem, "");
  ASSERT_TRUE(copy.Mesh);
  // The mesh must be a different object, while the textures compared below are the very same ones,
  // not equal copies.
  EXPECT_NE(copy.Mesh.get(), pose.Mesh.get());
  EXPECT_TRUE(IsComplete(copy, 4));
  EXPECT_TRUE(SameVertices(copy, pose));
  EXPECT_EQ(copy.Textures[0].get(), pose.Textures[0].get());
  EXPECT_EQ(copy.Mesh->GetFVF(), pose.Mesh->GetFVF());
  EXPECT_EQ(copy.Mesh->Attributes(), pose.Mesh->Attributes());
  ASSERT_EQ(copy.Mesh->Subsets().size(), pose.Mesh->Subsets().size());
  for (size_t i = 0; i < copy.Mesh->Subsets().size(); ++i) {
    const D3DXMesh::Subset a = copy.Mesh->Subsets()[i], b = pose.Mesh->Subsets()[i];
    EXPECT_TRUE(a.attribId == b.attribId && a.faceStart == b.faceStart && a.faceCount == b.faceCount &&
                a.vertexStart == b.vertexStart && a.vertexCount == b.vertexCount);
  }
  EXPECT_EQ(copy.Mesh->IndexBuffer()->bytes, pose.Mesh->IndexBuffer()->bytes);
  // Position 9, 9, 9 lies far from the quad, so if the two meshes shared a vertex buffer, the read
  // from the pose's mesh would return it and the comparison with the pose's snapshot would fail.
  std::vector<MeshVertex> moved(4, MeshVertex{9, 9, 9, 0, 1, 0, 0, 0});
  ASSERT_EQ(D3DXMeshVertexBuffer8SetData(copy.Mesh.get(), 0, int32_t(sizeof(MeshVertex) * 4), 0, moved.data()), 0);
  MeshVertex first;
  ASSERT_EQ(D3DXMeshVertexBuffer8GetData(pose.Mesh.get(), 0, sizeof first, 0, &first), 0);
  EXPECT_EQ(std::memcmp(&first, &pose.Vertices[0], sizeof first), 0);
  // Copying a record without a mesh returns one without a mesh too.
  EXPECT_FALSE(WorkingCopy(KeyFrame{}, &problem).Mesh);
}

// All poses share one decode of each texture file, whatever case names it;
// a pose the blend cannot use (another vertex count) loads no texture, so a
// texture it names cannot fail it or cost anything.
TEST_F(LoadKeyFrameTest, PosesShareTexturesAndPosesLeftOutLoadNone) {
  fixtures::WriteFile(dir_ / "maps" / "tiny.bmp", fixtures::TinyBmp());
  fixtures::WriteFile(dir_ / "pose0.x", fixtures::QuadMesh("maps/tiny.bmp"));
  // The backslash is escaped twice, once for C++ and once for the mesh file: four here are two in
  // the file and one in the name, as the warning below shows.
  fixtures::WriteFile(dir_ / "pose1.x", fixtures::QuadMesh("MAPS\\\\Tiny.BMP", 1));
  // Three vertices against the quad's four, and its only material names a texture that does not
  // exist. Loading that texture would therefore leave a problem behind.
  fixtures::WriteFile(dir_ / "pose2.x",
                      "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                      "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\nMeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }\n"
                      "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
                      "TextureFilename { \"maps/missing.bmp\"; } } } }\n");
  std::vector<std::string> paths, problems, warnings;
  for (int i = 0; i < 3; ++i) paths.push_back(prefix_ + "pose" + std::to_string(i) + ".x");
  const std::vector<KeyFrame> frames =
      LoadKeyFrames(d3dx_.get(), device_.get(), paths, prefix_, {0, 100, 200}, &problems, &warnings);
  // No problem for pose 2 either, which shows that its missing texture was never asked for.
  EXPECT_EQ(problems, (std::vector<std::string>{"", "", ""}));
  ASSERT_TRUE(frames[0].Textures[0]);
  // Comparing pointers proves that the texture is shared; a second decode of the same file would
  // have equal texels but another address.
  EXPECT_EQ(frames[1].Textures[0].get(), frames[0].Textures[0].get());
  // The whole list is compared, so the exact name in pose 0 and the skipped one in pose 2 must add
  // no warning.
  EXPECT_EQ(warnings, std::vector<std::string>{"texture 'MAPS\\Tiny.BMP' found as 'maps/tiny.bmp'"});
  // The pose left out still keeps its mesh and its snapshot of three vertices; just the texture
  // slot stays empty.
  ASSERT_TRUE(frames[2].Mesh);
  EXPECT_EQ(frames[2].Vertices.size(), 3u);
  EXPECT_FALSE(frames[2].Textures[0]);
}

}  // namespace
