// The scene view of a .x file: what the merged mesh leaves out. The frame
// hierarchy with names and transforms, which frame holds each mesh, the
// meshes' skin weights, and the animation sets with their keys, beside the
// merged mesh itself (the same XMesh that ReadXMesh gives).
//
//   XScene scene;
//   std::string reason;
//   if (!ReadXScene(bytes.data(), bytes.size(), &scene, &reason)) Report(reason);
//   for (const XAnimationSet& set : scene.sets) ...
//
// Every count is checked against the bytes that remain before anything is
// allocated, and failures say where reading stopped, as ReadXMesh does.
// Matrices are row-major with row vectors (p' = p * m), as in the file.
//
// Each mesh of the merged mesh (XSceneMesh) knows its range of merged
// vertices and, for each of them, the file's position index and the
// position and normal as the file gives them (before any frame transform),
// so that animation can move them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/xfile/x_mesh.h"

// When a file gives no AnimTicksPerSecond (the platform's default).
constexpr double kXDefaultTicksPerSecond = 4800.0;

struct XFrame {
  std::string name;
  int32_t parent = -1;                                                      // index into XScene::frames; -1 at the top
  double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // FrameTransformMatrix
};

struct XSkinWeights {
  std::string bone;                // the frame's name as the file spells it
  int32_t frame = -1;              // the frame of that name; -1 when none matches
  std::vector<uint32_t> vertices;  // file position indices of the mesh
  std::vector<float> weights;      // one per vertex index, as stored
  double offset[16] = {};
};

struct XSkinHeader {
  uint32_t maxWeightsPerVertex = 0, maxWeightsPerFace = 0, bones = 0;
};

struct XSceneMesh {
  std::string name;
  int32_t frame = -1;                         // the frame that holds it; -1 for a top-level mesh
  uint32_t firstVertex = 0, vertexCount = 0;  // its vertices in XScene::mesh
  std::vector<uint32_t> sourcePosition;       // per merged vertex: the file's position index
  std::vector<float> positions;               // per merged vertex: x, y, z as in the file
  std::vector<float> normals;                 // per merged vertex: as in the file; empty without normals
  bool hasSkinHeader = false;
  XSkinHeader skinHeader;
  std::vector<XSkinWeights> skins;
};

// The vertices of one mesh made from each of its file positions (a
// position is split once for each normal it has at its corners): skin
// weights name positions, and each reaches every vertex made from it. Those
// of position p are vertices[first[p]] .. vertices[first[p + 1] - 1], local
// to the mesh and in their order.
struct XPositionVertices {
  std::vector<uint32_t> first, vertices;
  explicit XPositionVertices(const XSceneMesh& mesh);
  uint32_t Positions() const { return uint32_t(first.size() - 1); }
};

enum class XKeyType : uint8_t { kRotation = 0, kScale = 1, kPosition = 2, kMatrix = 4 };

// Keys of one kind, sorted by time: 4 values each for rotation (quaternion
// w, x, y, z), 3 for scale and position, 16 for a matrix.
struct XAnimationKey {
  XKeyType type = XKeyType::kRotation;
  std::vector<uint32_t> times;  // in ticks
  std::vector<float> values;
  static int ValuesPerKey(XKeyType type) {
    return type == XKeyType::kRotation ? 4 : type == XKeyType::kMatrix ? 16 : 3;
  }
};

struct XAnimation {
  std::string name;
  std::string target;  // the frame's name, by reference or as a nested frame
  int32_t frame = -1;  // the frame of that name; -1 when none matches
  bool closed = true;  // AnimationOptions: a set without options loops
  bool splinePosition = false;
  std::vector<XAnimationKey> keys;
};

struct XAnimationSet {
  std::string name;
  std::vector<XAnimation> animations;
  uint32_t KeyCount() const;
  uint32_t LastTick() const;  // the latest key time of any animation; 0 without keys
};

// An image a file holds itself (glTF's textures), found by the name its
// materials give as their texture.
struct XSceneImage {
  std::string name;
  std::vector<uint8_t> bytes;  // as stored: PNG, JPEG, ...
};

struct XScene {
  XMesh mesh;                      // merged, as ReadXMesh makes it
  std::vector<XFrame> frames;      // parents before their children
  std::vector<XSceneMesh> meshes;  // in the merged mesh's order
  std::vector<XAnimationSet> sets;
  double ticksPerSecond = kXDefaultTicksPerSecond;
  bool ticksGiven = false;
  std::vector<std::string> warnings;  // as in XMesh::warnings
  std::vector<XSceneImage> images;    // none in a .x file: its textures are files

  // The distinct bone frames that skin weights name.
  uint32_t BoneCount() const;
};

// Parses `size` bytes. On failure returns false with one line in `reason`;
// `out` is then unspecified.
bool ReadXScene(const void* data, size_t size, XScene* out, std::string* reason);
