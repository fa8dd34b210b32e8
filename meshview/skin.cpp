#include "meshview/skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/util/xfile/x_matrix.h"

namespace {

// A palette matrix as seven rows of four floats: the 3x3 and the
// translation (rows 0-3), then the normal matrix (rows 4-6); the fourth
// float of each row is zero, so a whole row is one SSE register.
constexpr int kPaletteFloats = 28;

// Lives on Apply's stack and is shared by its jobs, so they must all be done before Apply returns.
struct SkinJob {
  const MeshSkin* skin;
  uint8_t* vertices;
};

// m = sum of weight[k] * palette[bone[k]], seven rows of four.
inline void BlendPalette(const float* palette, const uint32_t* bone, const float* weight, uint32_t count, float* m) {
#if defined(__SSE2__)
  __m128 r[7];
  for (__m128& x : r) x = _mm_setzero_ps();
  for (uint32_t k = 0; k < count; ++k) {
    const __m128 w = _mm_set1_ps(weight[k]);
    const float* p = palette + size_t(bone[k]) * kPaletteFloats;
    // An unaligned load, since the palette is a plain vector of floats with no promise of 16-byte
    // alignment.
    for (int i = 0; i < 7; ++i) r[i] = _mm_add_ps(r[i], _mm_mul_ps(w, _mm_loadu_ps(p + 4 * i)));
  }
  // This store is an aligned one: m must lie on a 16-byte boundary, as SkinRange's array does.
  for (int i = 0; i < 7; ++i) _mm_store_ps(m + 4 * i, r[i]);
#else
  for (int i = 0; i < kPaletteFloats; ++i) m[i] = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const float* p = palette + size_t(bone[k]) * kPaletteFloats;
    for (int i = 0; i < kPaletteFloats; ++i) m[i] += weight[k] * p[i];
  }
#endif
}

// out = v[0] * row0 + v[1] * row1 + v[2] * row2 (rows of four at m).
inline void TransformRow(const float* m, const float* v, float* out) {
#if defined(__SSE2__)
  const __m128 x = _mm_mul_ps(_mm_set1_ps(v[0]), _mm_load_ps(m));
  const __m128 y = _mm_mul_ps(_mm_set1_ps(v[1]), _mm_load_ps(m + 4));
  const __m128 z = _mm_mul_ps(_mm_set1_ps(v[2]), _mm_load_ps(m + 8));
  // Writes four floats, so out needs room for four although callers use three.
  _mm_storeu_ps(out, _mm_add_ps(_mm_add_ps(x, y), z));
#else
  for (int j = 0; j < 4; ++j) out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j];
#endif
}

}  // namespace

MeshSkin::MeshSkin(const XScene& scene)
    : scene_(scene),
      vertexCount_(scene.mesh.vertexCount),
      stride_(scene.mesh.stride),
      normals_((scene.mesh.fvf & D3DFVF_NORMAL) != 0) {
  positions_.assign(size_t(vertexCount_) * 3, 0.0f);
  normals_file_.assign(size_t(vertexCount_) * 3, 0.0f);
  copyFromMerge_.assign(vertexCount_, 1);
  start_.assign(size_t(vertexCount_) + 1, 0);
  // Twice over the meshes: counting each vertex's influences, then filling
  // them in, so that they are stored once, flat, at their final size.
  for (const XSceneMesh& mesh : scene.meshes) AddMesh(mesh, false);
  for (uint32_t v = 0; v < vertexCount_; ++v) start_[v + 1] += start_[v];
  bone_.resize(start_[vertexCount_]);
  weight_.resize(start_[vertexCount_]);
  entries_.clear();
  for (const XSceneMesh& mesh : scene.meshes) AddMesh(mesh, true);
  palette_.assign(entries_.size() * kPaletteFloats, 0.0f);
}

// The mesh's sources, its palette entries (its frame, then one per skin)
// and each vertex's influences; a vertex no weight names follows the frame.
// Counting (`fill` false) adds each vertex's count to start_[v + 1]; filling
// writes them from start_[v] on.
void MeshSkin::AddMesh(const XSceneMesh& mesh, bool fill) {
  const uint32_t frameEntry = uint32_t(entries_.size());
  entries_.push_back({mesh.frame, false, {}});
  const XPositionVertices split(mesh);
  if (!fill)
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
      const uint32_t merged = mesh.firstVertex + v;
      std::memcpy(&positions_[size_t(merged) * 3], &mesh.positions[size_t(v) * 3], 12);
      if (!mesh.normals.empty()) std::memcpy(&normals_file_[size_t(merged) * 3], &mesh.normals[size_t(v) * 3], 12);
    }
  std::vector<uint32_t> used(mesh.vertexCount, 0);  // influences so far, per vertex of the mesh
  for (const XSkinWeights& s : mesh.skins) {
    const uint32_t entry = uint32_t(entries_.size());
    Entry e{s.frame >= 0 ? s.frame : mesh.frame, s.frame >= 0, {}};
    std::memcpy(e.offset, s.offset, sizeof e.offset);
    entries_.push_back(e);
    for (size_t i = 0; i < s.vertices.size() && i < s.weights.size(); ++i) {
      const uint32_t p = s.vertices[i];
      if (p >= split.Positions()) continue;
      for (uint32_t k = split.first[p]; k < split.first[p + 1]; ++k) {
        const uint32_t v = mesh.firstVertex + split.vertices[k], slot = used[v - mesh.firstVertex]++;
        if (fill) bone_[start_[v] + slot] = entry, weight_[start_[v] + slot] = s.weights[i];
      }
    }
  }
  for (uint32_t v = mesh.firstVertex; v < mesh.firstVertex + mesh.vertexCount; ++v) {
    const uint32_t n = used[v - mesh.firstVertex];
    if (n == 0 && fill) bone_[start_[v]] = frameEntry, weight_[start_[v]] = 1.0f;
    if (!fill) start_[v + 1] = std::max(n, 1u);
    if (!mesh.skins.empty()) copyFromMerge_[v] = 0;
  }
  skinned_ = skinned_ || !mesh.skins.empty();
}

void MeshSkin::BuildPalette(const ScenePose& pose) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    double m[16];
    if (e.frame < 0)
      IdentityMatrix(m);
    else
      std::memcpy(m, pose.Combined(e.frame), sizeof m);
    // With row vectors the left matrix acts first: the offset is applied to the vertex before the
    // frame's combined matrix.
    if (e.hasOffset) MultiplyMatrices(e.offset, m, m);
    float* out = &palette_[i * kPaletteFloats];
    // Only three columns are written; the fourth float keeps the zero the constructor gave it.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) out[r * 4 + c] = float(m[r * 4 + c]);
    double normal[9];
    NormalMatrix(m, normal);
    // Spreads nine packed values over rows of four: k = 5 goes to 16 + 4 + 2 = 22, the third float
    // of row 5.
    for (int k = 0; k < 9; ++k) out[16 + k / 3 * 4 + k % 3] = float(normal[k]);
  }
}

void MeshSkin::Apply(const ScenePose& pose, uint8_t* vertices, Direct3DDevice8* device) {
  BuildPalette(pose);
  // Rounded up: 5000 vertices make 3 jobs, the last one covering 4096 to 4999.
  const UINT count = (vertexCount_ + kJobVertices - 1) / kJobVertices;
  SkinJob job{this, vertices};
  // Captures nothing; what a job needs reaches it through the context pointer.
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
  // Copies 24 bytes for position and normal or 12 for the position alone, so the rest of the
  // vertex stays as the caller had it.
  for (uint32_t v = 0; v < vertexCount_; ++v)
    if (copyFromMerge_[v])
      std::memcpy(vertices + size_t(v) * stride_, merged + size_t(v) * stride_, normals_ ? 24 : 12);
}

// Per vertex: the weighted sum of its palette matrices, then one transform
// of the position and the normal; each row of four floats is one register.
void MeshSkin::SkinRange(uint32_t first, uint32_t end, uint8_t* vertices) const {
  const float* palette = palette_.data();
  for (uint32_t v = first; v < end; ++v) {
    alignas(16) float m[kPaletteFloats];
    // The weights are used as they are, not scaled to a sum of 1: a single weight of 0.5 would
    // pull the vertex halfway to the origin.
    BlendPalette(palette, &bone_[start_[v]], &weight_[start_[v]], start_[v + 1] - start_[v], m);
    // Read from the stored file position and not from the buffer, so one frame's pose does not
    // build on the last.
    const float* s = &positions_[size_t(v) * 3];
    uint8_t* dst = vertices + size_t(v) * stride_;
    float out[4];
    TransformRow(m, s, out);
    // TransformRow covers the 3x3 part only; the blended translation is in row 3 and is added
    // here. Normals go without it.
    out[0] += m[12], out[1] += m[13], out[2] += m[14];
    std::memcpy(dst, out, 12);
    if (!normals_) continue;
    const float* n = &normals_file_[size_t(v) * 3];
    TransformRow(m + 16, n, out);
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float tlen = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    // Brings the normal back to its length in the file: 1 before and 2 after the transform give a
    // scale of 0.5. A normal that collapses to zero stays zero instead of dividing by it.
    const float scale = tlen > 0 ? len / tlen : 0.0f;
    for (int j = 0; j < 3; ++j) out[j] *= scale;
    std::memcpy(dst + 12, out, 12);
  }
}
