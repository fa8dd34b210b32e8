// Keyframes: one pose of the model each, loaded from a .x file with its
// materials, textures and a snapshot of its vertices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/d3dx8.h"

// One vertex as it lies in a keyframe mesh's vertex buffer: position, normal,
// one pair of texture coordinates.
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float tu, tv;
};
static_assert(sizeof(MeshVertex) == 32);
constexpr DWORD kMeshVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Copying a record copies its arrays and shares its mesh and textures.
struct KeyFrame {
  Ref<D3DXMesh> Mesh;
  std::vector<D3DMATERIAL8> Materials;
  std::vector<Ref<Direct3DTexture8>> Textures;
  int32_t MaterialCount = 0;
  std::vector<MeshVertex> Vertices;
  int32_t Time = 0;
};

// Loads one pose. Stops at the first failure and returns what it has built:
// nothing at all when the mesh does not load; no snapshot (and Time 0) when
// a texture fails or the vertices cannot be copied. `problem` receives the
// reason, empty when the record is complete.
KeyFrame LoadKeyFrame(D3DX8* d3dx, Direct3DDevice8* device, const std::string& path, const std::string& texturePrefix,
                      int32_t time, std::string* problem);

// One pose per path, at times[i]: as LoadKeyFrame, but the mesh files are
// read and parsed at the same time on the device's threads; the rest goes
// in path order. `problems` gets one reason per pose. Textures are looked
// up from `texturePrefix` (texture_cache.h), each file decoded once for all
// poses, and loaded only for the poses the blend can use: the first, and
// those complete with its vertex count. `warnings` (when given) receives
// each texture found by another name than the file gives, once.
std::vector<KeyFrame> LoadKeyFrames(D3DX8* d3dx, Direct3DDevice8* device, const std::vector<std::string>& paths,
                                    const std::string& texturePrefix, const std::vector<int32_t>& times,
                                    std::vector<std::string>* problems, std::vector<std::string>* warnings = nullptr);

// The record with a mesh of its own (D3DXMesh::Clone), for blending into:
// arrays copied, textures shared. Empty, with the reason, when the mesh
// cannot be copied.
KeyFrame WorkingCopy(const KeyFrame& frame, std::string* problem);

// A keyframe the blend may use: it has a mesh and a snapshot of `vertexCount` vertices.
bool IsComplete(const KeyFrame& frame, uint32_t vertexCount);
