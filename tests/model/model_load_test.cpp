// The model the build writes beside the programs, loaded the way
// keyframe_mesh loads it: four poses of one vertex layout and count, a
// textured and a plain material, the texture where its name says, faces
// clockwise from outside, and a loop that closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "keyframe_mesh/model/model_files.h"
#include "keyframe_mesh/model/model_math.h"
#include "platform/device/d3d8.h"
#include "platform/util/d3dx8.h"

namespace {

namespace fs = std::filesystem;

// Receives the raw bytes of the vertex buffer, so the order and size of the fields must match the
// format that Load checks: 12 bytes of position, 12 of normal and 8 of texture coordinates.
struct Vertex {
  Vec3 position, normal;
  float u, v;
};
// Padding would shift the fields against the buffer, and the byte comparisons further down rely on
// 32 bytes a vertex.
static_assert(sizeof(Vertex) == 32);

// A null mesh means the load failed. A mesh with no vertices means that its format was not the
// expected one, that its data could not be read, or that it has none.
struct LoadedPose {
  Ref<D3DXMesh> mesh;
  Ref<D3DXBuffer> materials;
  int32_t materialCount = 0;
  std::vector<Vertex> vertices;
};

// The four files are loaded once for the whole suite and kept in static members, which the tests
// only read.
class GeneratedModel : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    device_ = CreateOffscreenDevice(640, 480);
    d3dx_ = CreateD3DX8();
    // Has to come after the device and the D3DX object are created, because Load uses both.
    for (int i = 0; i < 4; ++i) poses_[i] = Load(fs::path(MC_MODEL_DIR) / PoseFileName(i));
  }
  static void TearDownTestSuite() {
    // The meshes and material buffers go first, before the D3DX object and the device they were
    // loaded through.
    for (LoadedPose& pose : poses_) pose = LoadedPose{};
    d3dx_.reset();
    device_.reset();
  }

  static LoadedPose Load(const fs::path& path) {
    LoadedPose pose;
    Ref<D3DXBuffer> adjacency;
    // The device is tested first, so without one the loader is never called and an empty pose
    // comes back.
    if (!device_ ||
        FAILED(d3dx_->LoadMeshFromX(path.string().c_str(), D3DXMESH_MANAGED, device_.get(), &adjacency, &pose.materials,
                                    &pose.materialCount, &pose.mesh)) ||
        !pose.mesh)
      return LoadedPose{};
    pose.vertices.resize(pose.mesh->GetNumVertices());
    const int32_t bytes = static_cast<int32_t>(pose.vertices.size() * sizeof(Vertex));
    // The format is compared before the copy, because bytes in another layout would not fit
    // Vertex. On failure the vertices are cleared, so tests that need them stop at their first
    // assertion instead of judging zeros.
    if (pose.mesh->GetFVF() != (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1) ||
        D3DXMeshVertexBuffer8GetData(pose.mesh.get(), 0, bytes, 0, pose.vertices.data()) != 0)
      pose.vertices.clear();
    return pose;
  }

  // Returns the indices as 32-bit values whichever width the mesh stores, so that callers need one
  // loop and meshes can be compared directly.
  static std::vector<uint32_t> Indices(const D3DXMesh& mesh) {
    const Direct3DIndexBuffer8& buffer = *mesh.IndexBuffer();
    std::vector<uint32_t> out;
    if (buffer.format == D3DFMT_INDEX32) {
      out.resize(buffer.bytes.size() / 4);
      std::memcpy(out.data(), buffer.bytes.data(), out.size() * 4);
    } else {
      // Two bytes an index: a buffer of 12 bytes gives 6 indices, which is two triangles.
      std::vector<uint16_t> narrow(buffer.bytes.size() / 2);
      std::memcpy(narrow.data(), buffer.bytes.data(), narrow.size() * 2);
      out.assign(narrow.begin(), narrow.end());
    }
    return out;
  }

  static Ref<Direct3DDevice8> device_;
  static Ref<D3DX8> d3dx_;
  static LoadedPose poses_[4];
};

Ref<Direct3DDevice8> GeneratedModel::device_;
Ref<D3DX8> GeneratedModel::d3dx_;
LoadedPose GeneratedModel::poses_[4];

TEST_F(GeneratedModel, EveryPoseLoadsWithOneLayoutAndCount) {
  ASSERT_TRUE(device_);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(poses_[i].mesh) << PoseFileName(i) << ": " << d3dx_->LastError();
    // 0x112 is position (0x002), normal (0x010) and one texture coordinate set (0x100).
    EXPECT_EQ(poses_[i].mesh->GetFVF(), 0x112u) << PoseFileName(i);
    EXPECT_EQ(poses_[i].mesh->GetNumVertices(), poses_[0].mesh->GetNumVertices()) << PoseFileName(i);
    EXPECT_EQ(poses_[i].mesh->Attributes(), poses_[0].mesh->Attributes()) << PoseFileName(i);
    // Equal indices make vertex i the same corner of the same faces in each pose, which blending
    // between poses depends on.
    EXPECT_EQ(Indices(*poses_[i].mesh), Indices(*poses_[0].mesh)) << PoseFileName(i);
  }
  EXPECT_GE(poses_[0].mesh->GetNumVertices(), 1000u);
  EXPECT_LE(poses_[0].mesh->GetNumVertices(), 5000u);
}

TEST_F(GeneratedModel, HasATexturedAndAPlainMaterialAndTheTextureLoads) {
  ASSERT_TRUE(poses_[0].mesh);
  ASSERT_GE(poses_[0].materialCount, 2);
  int textured = 0, plain = 0;
  for (int32_t i = 0; i < poses_[0].materialCount; ++i) {
    // An empty name is what marks a material as plain.
    const std::string name = d3dx_->BufferGetTextureName(poses_[0].materials.get(), i);
    if (name.empty()) {
      ++plain;
      continue;
    }
    ++textured;
    const fs::path file = fs::path(MC_MODEL_DIR) / name;
    // Checked before loading, so a missing file is reported by its path and not as a decoding
    // error.
    ASSERT_TRUE(fs::exists(file)) << file;
    Ref<Direct3DTexture8> texture;
    EXPECT_EQ(d3dx_->CreateTextureFromFileEx(device_.get(), file.string().c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                             D3DX_FILTER_LINEAR, 0, nullptr, nullptr, &texture),
              0)
        << d3dx_->LastError();
  }
  EXPECT_GE(textured, 1);
  EXPECT_GE(plain, 1);
}

TEST_F(GeneratedModel, StandsOnTheFloorAbout200Tall) {
  ASSERT_FALSE(poses_[0].vertices.empty());
  float low = INFINITY, high = -INFINITY;
  for (const Vertex& v : poses_[0].vertices) low = std::min(low, v.position.y), high = std::max(high, v.position.y);
  EXPECT_EQ(low, 0.0f);
  EXPECT_NEAR(high - low, 200.0f, 10.0f);
}

TEST_F(GeneratedModel, Pose3RepeatsPose0Exactly) {
  ASSERT_FALSE(poses_[0].vertices.empty());
  ASSERT_EQ(poses_[3].vertices.size(), poses_[0].vertices.size());
  // Comparing bytes is stricter than comparing floats: 0 and -0 would count as different. The
  // sizes are asserted equal first so that neither side is read past its end.
  EXPECT_EQ(std::memcmp(poses_[3].vertices.data(), poses_[0].vertices.data(), poses_[0].vertices.size() * 32), 0);
  ASSERT_EQ(poses_[1].vertices.size(), poses_[0].vertices.size());
  // Guards against four files that all hold the same pose, which would pass the check above.
  EXPECT_NE(std::memcmp(poses_[1].vertices.data(), poses_[0].vertices.data(), poses_[0].vertices.size() * 32), 0);
}

TEST_F(GeneratedModel, FacesAreClockwiseFromOutsideAsLoaded) {
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(poses_[i].vertices.empty()) << PoseFileName(i);
    const std::vector<uint32_t> indices = Indices(*poses_[i].mesh);
    const std::vector<Vertex>& v = poses_[i].vertices;
    size_t wrong = 0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
      const Vertex &a = v[indices[t]], &b = v[indices[t + 1]], &c = v[indices[t + 2]];
      const Vec3 winding = Cross(b.position - a.position, c.position - a.position);
      // The cross product of two edges must point to the same side as the summed normals. For
      // (0,1,0), (1,0,0), (-1,0,0) with normals along -z it is (0,0,-2), and the dot product is 6.
      // Written as a negated "greater than", the test also counts faces of zero area and NaN as
      // wrong.
      if (!(Dot(winding, a.normal + b.normal + c.normal) > 0)) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << PoseFileName(i);
  }
}

}  // namespace
