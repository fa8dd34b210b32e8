#include "meshview/skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kPaletteFloats = 24;

// The cofactor matrix of the upper 3x3, signed by the determinant.
void NormalRows(const double* w, float* out) {
  auto a = [w](int i, int j) { return w[i * 4 + j]; };
  double m[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      m[i * 3 + j] = a(i1, j1) * a(i2, j2) - a(i1, j2) * a(i2, j1);
    }
  const double det = a(0, 0) * m[0] + a(0, 1) * m[1] + a(0, 2) * m[2];
  for (int k = 0; k < 9; ++k) out[k] = float(det < 0 ? -m[k] : m[k]);
}

struct SkinJob {
  const MeshSkin* skin;
  uint8_t* vertices;
};

}  // namespace

MeshSkin::MeshSkin(const XScene& scene)
    : scene_(scene), vertexCount_(scene.mesh.vertexCount), stride_(scene.mesh.stride),
      normals_((scene.mesh.fvf & D3DFVF_NORMAL) != 0) {
  start_.assign(size_t(vertexCount_) + 1, 0);
  positions_.assign(size_t(vertexCount_) * 3, 0.0f);
  normals_file_.assign(size_t(vertexCount_) * 3, 0.0f);
  copyFromMerge_.assign(vertexCount_, 1);
  std::vector<std::vector<std::pair<uint32_t, float>>> influences(vertexCount_);
  for (const XSceneMesh& mesh : scene.meshes) {
    const uint32_t frameEntry = uint32_t(entries_.size());
    entries_.push_back({mesh.frame, false, {}});
    // The merged vertices of each file position, for the weights that name positions.
    std::vector<std::vector<uint32_t>> byPosition;
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
      const uint32_t p = mesh.sourcePosition[v];
      if (p >= byPosition.size()) byPosition.resize(size_t(p) + 1);
      byPosition[p].push_back(mesh.firstVertex + v);
      std::memcpy(&positions_[size_t(mesh.firstVertex + v) * 3], &mesh.positions[size_t(v) * 3], 12);
      if (!mesh.normals.empty())
        std::memcpy(&normals_file_[size_t(mesh.firstVertex + v) * 3], &mesh.normals[size_t(v) * 3], 12);
    }
    for (const XSkinWeights& s : mesh.skins) {
      const uint32_t entry = uint32_t(entries_.size());
      Entry e{s.frame >= 0 ? s.frame : mesh.frame, s.frame >= 0, {}};
      std::memcpy(e.offset, s.offset, sizeof e.offset);
      entries_.push_back(e);
      for (size_t i = 0; i < s.vertices.size(); ++i)
        if (s.vertices[i] < byPosition.size())
          for (uint32_t v : byPosition[s.vertices[i]]) influences[v].push_back({entry, s.weights[i]});
    }
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
      auto& list = influences[mesh.firstVertex + v];
      if (!mesh.skins.empty()) copyFromMerge_[mesh.firstVertex + v] = 0;
      if (list.empty()) list.push_back({frameEntry, 1.0f});
    }
    skinned_ = skinned_ || !mesh.skins.empty();
  }
  for (uint32_t v = 0; v < vertexCount_; ++v) {
    start_[v + 1] = start_[v] + uint32_t(influences[v].size());
    for (const auto& [entry, weight] : influences[v]) {
      bone_.push_back(entry);
      weight_.push_back(weight);
    }
  }
  palette_.assign(entries_.size() * kPaletteFloats, 0.0f);
}

void MeshSkin::BuildPalette(const ScenePose& pose) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    double m[16];
    if (e.frame < 0)
      IdentityMatrix(m);
    else
      std::memcpy(m, pose.Combined(e.frame), sizeof m);
    if (e.hasOffset) MultiplyMatrices(e.offset, m, m);
    float* out = &palette_[i * kPaletteFloats];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) out[r * 3 + c] = float(m[r * 4 + c]);
    NormalRows(m, out + 12);
  }
}

void MeshSkin::Apply(const ScenePose& pose, uint8_t* vertices, Direct3DDevice8* device) {
  BuildPalette(pose);
  const UINT count = (vertexCount_ + kJobVertices - 1) / kJobVertices;
  SkinJob job{this, vertices};
  auto run = [](void* context, UINT index) {
    const SkinJob& j = *static_cast<SkinJob*>(context);
    const uint32_t first = index * kJobVertices;
    const uint32_t end = std::min(first + kJobVertices, j.skin->VertexCount());
    j.skin->SkinRange(first, end, j.vertices);
  };
  if (device && count > 1)
    device->RunJobs(count, run, &job);
  else
    for (UINT i = 0; i < count; ++i) run(&job, i);
}

void MeshSkin::BindPose(const ScenePose& restPose, uint8_t* vertices, Direct3DDevice8* device) {
  Apply(restPose, vertices, device);
  const uint8_t* merged = scene_.mesh.vertices.data();
  for (uint32_t v = 0; v < vertexCount_; ++v)
    if (copyFromMerge_[v])
      std::memcpy(vertices + size_t(v) * stride_, merged + size_t(v) * stride_, normals_ ? 24 : 12);
}

// Per vertex: the weighted sum of its palette matrices, then one transform
// of the position and the normal. The 24-float blend is what vectorises.
void MeshSkin::SkinRange(uint32_t first, uint32_t end, uint8_t* vertices) const {
  const float* palette = palette_.data();
  for (uint32_t v = first; v < end; ++v) {
    alignas(32) float m[kPaletteFloats] = {};
    for (uint32_t k = start_[v]; k < start_[v + 1]; ++k) {
      const float w = weight_[k];
      const float* p = palette + size_t(bone_[k]) * kPaletteFloats;
      for (int i = 0; i < kPaletteFloats; ++i) m[i] += w * p[i];
    }
    const float* s = &positions_[size_t(v) * 3];
    float out[6];
    for (int j = 0; j < 3; ++j) out[j] = s[0] * m[j] + s[1] * m[3 + j] + s[2] * m[6 + j] + m[9 + j];
    uint8_t* dst = vertices + size_t(v) * stride_;
    std::memcpy(dst, out, 12);
    if (!normals_) continue;
    const float* n = &normals_file_[size_t(v) * 3];
    for (int j = 0; j < 3; ++j) out[3 + j] = n[0] * m[12 + j] + n[1] * m[15 + j] + n[2] * m[18 + j];
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float tlen = std::sqrt(out[3] * out[3] + out[4] * out[4] + out[5] * out[5]);
    const float scale = tlen > 0 ? len / tlen : 0.0f;
    for (int j = 3; j < 6; ++j) out[j] *= scale;
    std::memcpy(dst + 12, out + 3, 12);
  }
}
