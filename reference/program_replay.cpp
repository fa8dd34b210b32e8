// A program's last frame drawn again through the GL reference.
#include "reference/program_replay.h"

#include <algorithm>
#include <cstring>

namespace {

// Draws a form's current scene again through a GlReference. Each ReplayFrame overload takes its
// transforms and geometry from the form, has BeginReferenceFrame clear and load them, then draws.
// The two tween forms share this template because both expose the same member names. The keyframe
// form goes through checks on its buffers first, then one draw per material. The result of the
// draws comes back as a bool; reading the picture is left to the caller.
template <class Vertex>
bool ReplayTween(const TweenFrame<Vertex>& form, GlReference* gl) {
  BeginReferenceFrame(gl, form.WorldMatrix, form.ViewMatrix, form.ProjectionMatrix);
  return DrawTweenCube(gl, form.WorkingVertices, sizeof(Vertex), form.CubeIndices);
}

// Null means that no subset carries this id, which the caller treats as nothing to draw for that
// material.
const D3DXMesh::Subset* FindSubset(const D3DXMesh& mesh, uint32_t attribId) {
  const auto& subsets = mesh.Subsets();
  const auto s = std::find_if(subsets.begin(), subsets.end(),
                              [attribId](const D3DXMesh::Subset& x) { return x.attribId == attribId; });
  return s == subsets.end() ? nullptr : &*s;
}

}  // namespace

void BeginReferenceFrame(GlReference* gl, const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection) {
  gl->Clear(0x00000000, 1.0f);
  gl->SetTransforms(world, view, projection);
}

bool DrawTweenCube(GlReference* gl, const void* vertices, size_t stride, const uint16_t* indices) {
  // Lighting and texture are turned off explicitly, so the cube does not depend on what an earlier
  // draw set.
  if (!gl->SetLighting(false, 0, nullptr, D3DMATERIAL8{}) || !gl->SetTexture(nullptr, false)) return false;
  return gl->DrawIndexed16(vertices, stride, kTweenVertexFormat, kCubeVertexCount, indices, kCubeTriangleCount);
}

std::vector<uint32_t> MeshIndices(const D3DXMesh& mesh) {
  const Direct3DIndexBuffer8* buffer = mesh.IndexBuffer();
  if (!buffer || buffer->format != D3DFMT_INDEX32) return {};
  // The division rounds down: 10 bytes give 2 indices, and the copy below then takes 8 bytes, so
  // it stays inside both buffers.
  std::vector<uint32_t> indices(buffer->bytes.size() / sizeof(uint32_t));
  std::memcpy(indices.data(), buffer->bytes.data(), indices.size() * sizeof(uint32_t));
  return indices;
}

bool DrawKeyframeSubsets(GlReference* gl, const KeyFrame& frame, const void* vertices, const uint32_t* indices,
                         const D3DLIGHT8& light) {
  if (!frame.Mesh) return false;
  const D3DXMesh& mesh = *frame.Mesh;
  // A negative count is raised to 0 before the cast, since -1 as size_t would be huge. The
  // smallest of the three bounds both arrays: a count of 3 with 2 materials and 3 textures draws
  // 2.
  const size_t materials =
      std::min({size_t(std::max(frame.MaterialCount, 0)), frame.Materials.size(), frame.Textures.size()});
  bool drawn = true;
  for (size_t i = 0; i < materials; ++i) {
    const D3DXMesh::Subset* s = FindSubset(mesh, uint32_t(i));
    if (!s) continue;
    // The &= does not short-circuit: after a failure the remaining calls still run, and the
    // function returns false at the end.
    drawn &= gl->SetLighting(true, kKeyframeAmbient, &light, frame.Materials[i]);
    drawn &= gl->SetTexture(frame.Textures[i].get(), /*linear=*/true);
    // faceStart counts triangles, so a subset starting at face 4 begins at index 12.
    drawn &= gl->DrawIndexed(vertices, mesh.GetStride(), mesh.GetFVF(), mesh.GetNumVertices(),
                             indices + size_t(s->faceStart) * 3, s->faceCount);
  }
  return drawn;
}

bool ReplayFrame(const CubeTween& form, GlReference* gl) { return ReplayTween(form, gl); }
bool ReplayFrame(const BlendTween& form, GlReference* gl) { return ReplayTween(form, gl); }

bool ReplayFrame(const KeyframeMesh& form, GlReference* gl) {
  const KeyFrame& frame = form.WorkingFrame;
  if (!frame.Mesh || !frame.Mesh->VertexBuffer()) return false;
  // The draw reads GetNumVertices() whole strides from this buffer, so a shorter one is refused.
  // The cast makes the product a size_t one.
  if (frame.Mesh->VertexBuffer()->bytes.size() < size_t(frame.Mesh->GetNumVertices()) * frame.Mesh->GetStride())
    return false;
  const std::vector<uint32_t> indices = MeshIndices(*frame.Mesh);
  // Also catches a buffer that is not 32-bit, for which MeshIndices returns nothing. All checks
  // come before the clear, so a refused replay leaves the reference as it was.
  if (indices.size() < size_t(frame.Mesh->GetNumFaces()) * 3) return false;
  BeginReferenceFrame(gl, form.WorldMatrix, form.ViewMatrix, form.ProjectionMatrix);
  return DrawKeyframeSubsets(gl, frame, frame.Mesh->VertexBuffer()->bytes.data(), indices.data(), form.SceneLight);
}
