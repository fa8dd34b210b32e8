/*
 * Turns .x files into keyframe records and copies such a record for blending. Loading has one
 * path: the meshes of all files are read first, then CompleteKeyFrame adds materials, textures and
 * the vertex snapshot pose by pose; LoadKeyFrame is that path with a single file. A pose that
 * fails leaves its reason in its own slot and does not stop the others. IsComplete later judges a
 * record by its mesh and snapshot alone, not by the reason.
 */
#include "keyframe_mesh/keyframe.h"

#include <cstdio>

namespace {

// The reader's reasons start with the file's path; the caller's warning
// names the file already.
std::string WithoutPath(const std::string& reason, const std::string& path) {
  const std::string prefix = path + ": ";
  // A reason shorter than the prefix, or without it, compares unequal and passes through
  // unchanged.
  return reason.compare(0, prefix.size(), prefix) == 0 ? reason.substr(prefix.size()) : reason;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

// What follows the mesh: materials, textures and the snapshot.
KeyFrame CompleteKeyFrame(D3DX8* d3dx, Direct3DDevice8* device, D3DX8::MeshFile& file, const std::string& path,
                          const std::string& texturePrefix, int32_t time, std::string* problem) {
  KeyFrame frame;
  problem->clear();
  if (FAILED(file.result)) {
    *problem = file.error.empty() ? "cannot be loaded" : WithoutPath(file.error, path);
    return KeyFrame{};
  }
  frame.Mesh = std::move(file.mesh);
  frame.MaterialCount = file.materialCount;
  const Ref<D3DXBuffer> materials = std::move(file.materials);
  if (!frame.Mesh) {
    *problem = "holds no mesh";
    return KeyFrame{};
  }
  // A negative count cast to size_t would ask for an enormous array.
  if (frame.MaterialCount < 0) frame.MaterialCount = 0;
  frame.Materials.assign(static_cast<size_t>(frame.MaterialCount), D3DMATERIAL8{});
  // Both arrays get their full length before the loop, so they can be indexed up to MaterialCount
  // even after an early return; a material without a texture keeps its null entry.
  frame.Textures.assign(static_cast<size_t>(frame.MaterialCount), nullptr);
  for (int32_t i = 0; i < frame.MaterialCount; ++i) {
    if (FAILED(d3dx->BufferGetMaterial(materials.get(), i, &frame.Materials[i]))) {
      *problem = "material " + std::to_string(i) + " cannot be read";
      return frame;
    }
    // The ambient colour follows the diffuse one, so ambient light shows the surface in its own
    // colour.
    frame.Materials[i].Ambient = frame.Materials[i].Diffuse;
    const std::string name = d3dx->BufferGetTextureName(materials.get(), i);
    if (name.empty()) continue;
    const std::string texturePath = texturePrefix + name;
    if (FAILED(d3dx->CreateTextureFromFileEx(device, texturePath.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0,
                                             nullptr, nullptr, &frame.Textures[i]))) {
      *problem = "texture of material " + std::to_string(i) + ": " +
                 (d3dx->LastError().empty() ? texturePath + " cannot be loaded" : d3dx->LastError());
      return frame;
    }
  }
  // The snapshot is read as MeshVertex records: a mesh of any other layout
  // would be misread, so it gets no snapshot.
  if (frame.Mesh->GetFVF() != kMeshVertexFormat) {
    *problem = "vertex format " + Hex(frame.Mesh->GetFVF()) + " is not position, normal and texture coordinates (" +
               Hex(kMeshVertexFormat) + ")";
    return frame;
  }
  const uint32_t n = frame.Mesh->GetNumVertices();
  frame.Vertices.resize(n);
  if (D3DXMeshVertexBuffer8GetData(frame.Mesh.get(), 0, static_cast<int32_t>(sizeof(MeshVertex) * n), 0,
                                   frame.Vertices.data()) != 0) {
    *problem = "vertices cannot be copied";
    // The array was already sized, and its zeroed vertices would pass IsComplete as a snapshot;
    // emptying it marks the pose as unusable.
    frame.Vertices.clear();
    return frame;
  }
  frame.Time = time;
  return frame;
}

}  // namespace

// `times` needs an entry for each path, since both are read with the same index. The assign below
// also clears reasons left in `problems` by an earlier call.
std::vector<KeyFrame> LoadKeyFrames(D3DX8* d3dx, Direct3DDevice8* device, const std::vector<std::string>& paths,
                                    const std::string& texturePrefix, const std::vector<int32_t>& times,
                                    std::vector<std::string>* problems) {
  std::vector<D3DX8::MeshFile> files;
  d3dx->LoadMeshesFromX(paths, D3DXMESH_MANAGED, device, &files);
  std::vector<KeyFrame> frames(paths.size());
  problems->assign(paths.size(), std::string());
  for (size_t i = 0; i < paths.size(); ++i)
    frames[i] = CompleteKeyFrame(d3dx, device, files[i], paths[i], texturePrefix, times[i], &(*problems)[i]);
  return frames;
}

KeyFrame LoadKeyFrame(D3DX8* d3dx, Direct3DDevice8* device, const std::string& path, const std::string& texturePrefix,
                      int32_t time, std::string* problem) {
  std::vector<std::string> problems;
  std::vector<KeyFrame> frames = LoadKeyFrames(d3dx, device, {path}, texturePrefix, {time}, &problems);
  *problem = problems[0];
  // A vector element is not moved implicitly on return; without std::move the material, texture
  // and vertex arrays would be copied.
  return std::move(frames[0]);
}

KeyFrame WorkingCopy(const KeyFrame& frame, std::string* problem) {
  problem->clear();
  // This copy still shares the mesh; Clone then puts a new one in its place, so blending into the
  // copy leaves the stored pose alone. A record without a mesh is copied as it is and reports no
  // problem.
  KeyFrame copy = frame;
  if (frame.Mesh && FAILED(frame.Mesh->Clone(&copy.Mesh))) {
    *problem = "no room for the working copy of the mesh";
    return KeyFrame{};
  }
  return copy;
}

// A count of 0 is refused, so an empty mesh with an equally empty snapshot is not taken for a
// complete pose.
bool IsComplete(const KeyFrame& frame, uint32_t vertexCount) {
  return frame.Mesh && vertexCount > 0 && frame.Mesh->GetNumVertices() == vertexCount &&
         frame.Vertices.size() == vertexCount;
}
