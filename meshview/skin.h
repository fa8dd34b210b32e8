// Moves a scene's merged vertices into a pose on the CPU: each vertex's
// position and normal blended by its skin weights, as stored.
//
//   MeshSkin skin(scene);                      // influence lists, once (as many as the reader charged)
//   skin.Apply(pose, vertexBytes, device);     // every frame; nothing allocated
//
// - A skinned mesh (one with SkinWeights): skin matrix = offset x combined
//   bone frame; a vertex without weights follows its mesh's frame; a bone
//   that names no frame stands for the mesh's frame (our choice: the vertex
//   keeps that share of its weight where the mesh is).
// - A mesh without skin weights moves rigidly with its frame.
// - The bind pose (BindPose()) gives unskinned meshes exactly the merged
//   mesh's vertices and skins skinned ones with the file's own frames.
// Normals go through each matrix's cofactor (the inverse transpose up to
// scale), are blended by the same weights, and keep the length they have in
// the file, as the merge does.
// Vertices are written in place into the merged mesh's layout (position
// first, the normal at 12 bytes when the format has one); the other parts
// of each vertex are left alone.
#pragma once

#include <cstdint>
#include <vector>

#include "meshview/pose.h"
#include "platform/device/d3d8.h"
#include "platform/util/xfile/x_scene_view.h"

class MeshSkin {
 public:
  explicit MeshSkin(const XScene& scene);

  // Large meshes are split into jobs on the device's threads; without a
  // device everything runs on the calling thread.
  void Apply(const ScenePose& pose, uint8_t* vertices, Direct3DDevice8* device);
  // Unskinned meshes copied from the merged mesh; skinned ones in their rest pose.
  void BindPose(const ScenePose& restPose, uint8_t* vertices, Direct3DDevice8* device);

  bool Skinned() const { return skinned_; }
  uint32_t VertexCount() const { return vertexCount_; }

  // Vertices per job: large meshes are split into jobs of this many.
  static constexpr uint32_t kJobVertices = 2048;

 private:
  struct Entry {  // one palette matrix: which frame, and the offset before it
    int32_t frame;
    bool hasOffset;
    double offset[16];
  };
  void AddMesh(const XSceneMesh& mesh, bool fill);
  void BuildPalette(const ScenePose& pose);
  void SkinRange(uint32_t first, uint32_t end, uint8_t* vertices) const;

  const XScene& scene_;
  bool skinned_ = false;
  uint32_t vertexCount_ = 0, stride_ = 0;
  bool normals_ = false;
  std::vector<Entry> entries_;
  // 28 floats per palette matrix: rows of four (skin.cpp).
  std::vector<float> palette_;
  // Per vertex, its influences: [start[v], start[v + 1]) into bone/weight.
  std::vector<uint32_t> start_, bone_;
  std::vector<float> weight_;
  std::vector<float> positions_, normals_file_;  // per merged vertex, as in the file
  std::vector<uint8_t> copyFromMerge_;           // per vertex: 1 where the bind pose copies the merged vertex
};
