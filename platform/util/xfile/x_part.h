// One Mesh object of a .x file as read, before the meshes are merged:
// positions, faces, and the optional normals, texture coordinates, vertex
// colours and material list, plus the frame transform that places it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/util/xfile/x_mesh.h"
#include "platform/util/xfile/x_tree.h"

struct XMeshPart {
  uint32_t vertexCount = 0;
  std::vector<double> positions;    // 3 per vertex
  std::vector<uint32_t> faceStart;  // one per face, plus the end: offsets into `corners`
  std::vector<uint32_t> corners;    // position index of each face corner

  // Normals as read, 3 per normal: in double where the frames move the
  // mesh (the transform comes before rounding), else in float, which is
  // all they become. Corners take the normal of their position's index
  // (the usual layout) until one does not: only then is `normalCorners`
  // filled, with the normal index of every corner.
  bool hasNormals = false;
  std::vector<double> normals;
  std::vector<float> flatNormals;
  std::vector<uint32_t> normalCorners;

  bool hasTexCoords = false;
  std::vector<float> texCoords;  // u, v per vertex

  bool hasColors = false;
  std::vector<D3DCOLOR> colors;  // per vertex; white where the file gives none

  bool hasMaterialList = false;
  std::vector<XMaterial> materials;
  std::vector<uint32_t> faceMaterials;  // per face, into `materials`

  double world[16];    // row-major, row vectors: p' = p * world
  int32_t frame = -1;  // the frame that places it (index into the walker's frames); -1 at the top
  uint32_t node = 0;   // its Mesh object in the tree

  uint32_t FaceCount() const { return faceStart.empty() ? 0 : uint32_t(faceStart.size() - 1); }
  bool Unmoved() const;  // the world is the identity
  double Normal(size_t i) const { return normals.empty() ? double(flatNormals[i]) : normals[i]; }
  uint32_t NormalCorner(size_t c) const { return normalCorners.empty() ? corners[c] : normalCorners[c]; }
};

// Material objects that material lists may name: top-level ones first.
using XMaterialNames = std::unordered_map<std::string, uint32_t>;

// Reads `mesh` and its child objects; `world` comes from the caller. What
// the part holds is charged to `budget` before it is allocated.
bool ReadXMeshPart(XLexer& lexer, const XTree& tree, const XNode& mesh, const XMaterialNames& names,
                   MemoryBudget& budget, XMeshPart* out, std::string* reason);

// Reads a MeshMaterialList object for a mesh of `faceCount` faces (x_material.cpp).
bool ReadXMaterialList(XLexer& lexer, const XTree& tree, const XNode& list, const XMaterialNames& names,
                       uint32_t faceCount, MemoryBudget& budget, XMeshPart* out, std::string* reason);

// The D3DCOLOR (0xAARRGGBB) of a float colour, each channel clamped to 0..1 (NaN as 0).
D3DCOLOR XColorFromFloats(double r, double g, double b, double a);
