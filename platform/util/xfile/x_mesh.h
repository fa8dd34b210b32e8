// The .x mesh reader: turns the bytes of a DirectX .x file (text, binary, or
// either compressed) into one merged triangle mesh with its materials.
//
//   XMesh mesh;
//   std::string reason;
//   if (!ReadXMesh(bytes.data(), bytes.size(), &mesh, &reason))
//     Report(reason);  // e.g. "line 42: face 3 index 999 out of range (24 vertices)"
//
// Every Mesh of the file is read, at any depth of the Frame hierarchy, with the
// frames' transforms applied, and all of them are merged into one. The result
// is plain data; CreateDeviceMesh (x_device_mesh.h) puts it into device buffers.
// The reader never reads past the bytes it is given and checks every count
// against what the remaining bytes could hold before it allocates.
//
// Where files disagree or the format leaves it open, the reader chooses:
// - A face with fewer than 3 corners rejects the file.
// - A material list with one face index applies it to every face; a shorter
//   list repeats its last index; extra indexes are ignored; an index at or
//   beyond the material count rejects the file. A list of 0 materials counts
//   as no list: the mesh gets the shared white default material.
// - Texture coordinates beyond the vertex count are ignored; vertices
//   without any get (0, 0). Vertex colours name their vertex.
// - Text strings unescape doubled backslashes; binary strings are kept as
//   stored. Texture names longer than 1024 characters reject the file.
// - Type names match without regard to case (TextureFileName).
// See x_merge.h for how meshes, vertices and materials are merged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/d3d8types.h"
#include "platform/util/memory_budget.h"

enum class XFormat : uint8_t { kText, kBinary, kTextZip, kBinaryZip };

// "txt", "bin", "tzip" or "bzip", as the file header spells it.
const char* XFormatName(XFormat format);

struct XMaterial {
  D3DMATERIAL8 material;  // Ambient is always zero: the file has none
  std::string texture;    // as stored in the file; empty when none
};

struct XMesh {
  XFormat format = XFormat::kText;
  int floatBits = 32;  // 32 or 64, from the header

  // Vertices in memory order position, normal, diffuse, texture (u, v);
  // only the parts `fvf` names are present.
  DWORD fvf = 0;
  UINT stride = 0;
  uint32_t vertexCount = 0;
  std::vector<uint8_t> vertices;  // vertexCount * stride bytes

  std::vector<uint32_t> indices;     // three per triangle, in file face order
  std::vector<uint32_t> attributes;  // one per triangle: index into `materials`
  std::vector<XMaterial> materials;

  // What was read past rather than refused, one line each ("line 90: ...").
  std::vector<std::string> warnings;
};

// Parses `size` bytes from `data`. On failure returns false and sets `reason`
// to one line naming where reading stopped; `out` is then unspecified.
// Everything the reader builds is charged to a budget of
// MemoryBudget::LimitFor(size) first (the file is refused when it runs
// out), and running out of memory anyway is a refusal too, never an abort.
bool ReadXMesh(const void* data, size_t size, XMesh* out, std::string* reason);
// The same against a budget of the caller's (which may go on charging it).
bool ReadXMesh(const void* data, size_t size, MemoryBudget* budget, XMesh* out, std::string* reason);
