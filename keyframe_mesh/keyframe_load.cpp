#include "keyframe_mesh/keyframe.h"

#include <cstdio>
#include <new>

#include "platform/util/texture_cache.h"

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

// What follows the mesh: materials and the snapshot. Textures come after,
// for the poses that will be used (LoadTextures).
KeyFrame CompleteKeyFrame(D3DX8* d3dx, D3DX8::MeshFile& file, const std::string& path, int32_t time,
                          std::vector<std::string>* textureNames, std::string* problem) {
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
  if (frame.MaterialCount < 0) frame.MaterialCount = 0;
  frame.Materials.assign(static_cast<size_t>(frame.MaterialCount), D3DMATERIAL8{});
  frame.Textures.assign(static_cast<size_t>(frame.MaterialCount), nullptr);
  for (int32_t i = 0; i < frame.MaterialCount; ++i) {
    if (FAILED(d3dx->BufferGetMaterial(materials.get(), i, &frame.Materials[i]))) {
      *problem = "material " + std::to_string(i) + " cannot be read";
      return frame;
    }
    frame.Materials[i].Ambient = frame.Materials[i].Diffuse;
    textureNames->push_back(d3dx->BufferGetTextureName(materials.get(), i));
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
    frame.Vertices.clear();
    return frame;
  }
  frame.Time = time;
  return frame;
}

// A texture that cannot be loaded leaves the pose without its snapshot.
void LoadTextures(TextureCache* cache, const std::vector<std::string>& names, KeyFrame* frame, std::string* problem) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    std::string why;
    frame->Textures[i] = cache->Texture(names[i], &why);
    if (frame->Textures[i]) continue;
    if (problem->empty()) *problem = "texture of material " + std::to_string(i) + ": " + why;
    frame->Vertices.clear();
    frame->Time = 0;
    return;
  }
}

}  // namespace

// Every pose shares one texture cache, so a file named by all of them is
// decoded once. The first pose is the working mesh, drawn whatever else it
// lacks; any other pose gets textures only when the blend can use it: its
// record is complete and its vertex count is the first pose's.
std::vector<KeyFrame> LoadKeyFrames(D3DX8* d3dx, Direct3DDevice8* device, const std::vector<std::string>& paths,
                                    const std::string& texturePrefix, const std::vector<int32_t>& times,
                                    std::vector<std::string>* problems, std::vector<std::string>* warnings) {
  std::vector<D3DX8::MeshFile> files;
  d3dx->LoadMeshesFromX(paths, D3DXMESH_MANAGED, device, &files);
  std::vector<KeyFrame> frames(paths.size());
  std::vector<std::vector<std::string>> textureNames(paths.size());
  problems->assign(paths.size(), std::string());
  for (size_t i = 0; i < paths.size(); ++i) {
    try {
      frames[i] = CompleteKeyFrame(d3dx, files[i], paths[i], times[i], &textureNames[i], &(*problems)[i]);
    } catch (const std::bad_alloc&) {  // a pose the reader took may still not fit beside the others
      frames[i] = KeyFrame{};
      (*problems)[i] = "out of memory after reading the file";
    }
    files[i] = D3DX8::MeshFile{};
  }
  TextureCache cache(texturePrefix);
  for (size_t i = 0; i < paths.size(); ++i) {
    const bool working = i == 0 && frames[0].Mesh;
    const bool blended = frames[i].Mesh && (*problems)[i].empty() && frames[0].Mesh &&
                         frames[i].Mesh->GetNumVertices() == frames[0].Mesh->GetNumVertices();
    if (working || blended) LoadTextures(&cache, textureNames[i], &frames[i], &(*problems)[i]);
  }
  if (warnings)
    for (std::string& warning : cache.TakeWarnings()) warnings->push_back(std::move(warning));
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
  try {
    KeyFrame copy = frame;
    if (frame.Mesh && FAILED(frame.Mesh->Clone(&copy.Mesh))) {
      *problem = "no room for the working copy of the mesh";
      return KeyFrame{};
    }
    return copy;
  } catch (const std::bad_alloc&) {
    *problem = "no room for the working copy of the mesh";
    return KeyFrame{};
  }
}

// A count of 0 is refused, so an empty mesh with an equally empty snapshot is not taken for a
// complete pose.
bool IsComplete(const KeyFrame& frame, uint32_t vertexCount) {
  return frame.Mesh && vertexCount > 0 && frame.Mesh->GetNumVertices() == vertexCount &&
         frame.Vertices.size() == vertexCount;
}
