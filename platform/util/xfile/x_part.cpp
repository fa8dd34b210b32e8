// Mesh, MeshNormals, MeshTextureCoords and MeshVertexColors.
#include "platform/util/xfile/x_part.h"

#include <algorithm>
#include <cstring>

#include "platform/util/xfile/x_values.h"

namespace {

std::string Face(uint32_t f) { return "face " + std::to_string(f); }

// A face's indices, a bounded run at a time, each run charged before it is
// kept: the face's corner count is only a claim until its indices are read.
template <class Keep>
bool ReadFaceIndices(XValueReader& r, uint32_t n, uint32_t limit, const XValueName& name, const char* unit, Keep keep) {
  // A face of 150 corners is read as runs of 64, 64 and 22; `keep` gets the run's offset within
  // the face and stops the reading by returning false.
  uint32_t run[64];
  for (uint32_t i = 0; i < n; i += 64) {
    const uint32_t k = std::min<uint32_t>(64, n - i);
    if (!r.Indices(run, k, limit, name, unit) || !keep(run, i, k)) return false;
  }
  return true;
}

bool ReadPositionsAndFaces(XValueReader& r, MemoryBudget& budget, XMeshPart* part) {
  if (!r.Count(&part->vertexCount, 3, "vertices")) return false;
  if (!budget.Resize(&part->positions, size_t(part->vertexCount) * 3)) return r.Fail(budget.Refusal());
  if (!r.Numbers(part->positions.data(), part->positions.size())) return false;
  uint32_t faces = 0;
  if (!r.Count(&faces, 1, "faces")) return false;
  // Room for triangles, which most faces are (each takes more than 3 bytes of the data).
  if (!budget.Reserve(&part->faceStart, size_t(faces) + 1) || !budget.Reserve(&part->corners, size_t(faces) * 3))
    return r.Fail(budget.Refusal());
  // Tells apart the two ways ReadFaceIndices can fail: false means the budget refused, which still
  // has to be reported; true means the reader itself failed.
  bool charged = true;
  const auto append = [&](const uint32_t* run, uint32_t, uint32_t k) {
    charged = budget.Grow(&part->corners, k);
    for (uint32_t j = 0; charged && j < k; ++j) part->corners.push_back(run[j]);  // a few: no call
    return charged;
  };
  for (uint32_t f = 0; f < faces; ++f) {
    part->faceStart.push_back(uint32_t(part->corners.size()));
    uint32_t n = 0;
    if (!r.Count(&n, 1, "face corners")) return false;
    if (n < 3) return r.Fail(Face(f) + " has " + std::to_string(n) + " corners (a face needs 3 or more)");
    if (!ReadFaceIndices(r, n, part->vertexCount, {"face", f, "index"}, "vertices", append))
      return charged ? false : r.Fail(budget.Refusal());
  }
  // The closing entry: face f covers corners faceStart[f] up to faceStart[f + 1], so a triangle
  // and a quad store 0, 3, 7.
  part->faceStart.push_back(uint32_t(part->corners.size()));
  return true;
}

// An unmoved part's normals are written out untransformed, so they are kept as floats, in half the
// room; others stay in double for the matrix product. The choice rests on `world`, which must be
// set before the part is read.
bool ReadNormalVectors(XValueReader& r, MemoryBudget& budget, uint32_t count, XMeshPart* part) {
  const size_t n = size_t(count) * 3;
  if (!part->Unmoved()) {
    if (!budget.Resize(&part->normals, n)) return r.Fail(budget.Refusal());
    return r.Numbers(part->normals.data(), n);
  }
  if (!budget.Resize(&part->flatNormals, n)) return r.Fail(budget.Refusal());
  return r.Floats(part->flatNormals.data(), n);
}

// The normals' own face list must match the mesh faces corner for corner.
bool ReadNormals(XLexer& lexer, const XNode& node, MemoryBudget& budget, XMeshPart* part, std::string* reason) {
  XValueReader r(lexer, node, reason);
  uint32_t count = 0, faces = 0;
  if (!r.Count(&count, 3, "normals") || !ReadNormalVectors(r, budget, count, part)) return false;
  if (!r.Count(&faces, 1, "faces")) return false;
  if (faces != part->FaceCount())
    return r.Fail(std::to_string(faces) + " faces for a mesh of " + std::to_string(part->FaceCount()));
  // Stays empty while the normal indexes equal the position indexes, which is how the merge knows
  // that no position needs splitting.
  std::vector<uint32_t>& own = part->normalCorners;
  own.clear();
  bool ownNormals = false, charged = true;
  for (uint32_t f = 0; f < faces; ++f) {
    const uint32_t begin = part->faceStart[f], corners = part->faceStart[f + 1] - begin;
    uint32_t n = 0;
    if (!r.Count(&n, 1, "face corners")) return false;
    if (n != corners)
      return r.Fail(Face(f) + " has " + std::to_string(n) + " corners, the mesh face " + std::to_string(corners));
    const auto keep = [&](const uint32_t* run, uint32_t i, uint32_t k) {
      const uint32_t* same = &part->corners[begin + i];
      uint32_t differ = 0;
      // Ends as zero only if the whole run equals the mesh's indexes.
      for (uint32_t j = 0; j < k; ++j) differ |= run[j] ^ same[j];
      if (!ownNormals && differ != 0) {  // the first corner with a normal of its own
        ownNormals = true;
        // The final size is known, one entry per mesh corner, so this one charge covers the pushes
        // to come.
        charged = budget.Reserve(&own, part->corners.size());
        if (!charged) return false;
        // Corners before this run all matched, so their entries are taken from the mesh. If the
        // second of two triangles is the first to differ, 3 entries are copied here and its own 3
        // are pushed below.
        own.assign(part->corners.begin(), part->corners.begin() + begin + i);
      }
      for (uint32_t j = 0; ownNormals && j < k; ++j) own.push_back(run[j]);
      return true;
    };
    if (!ReadFaceIndices(r, n, count, {"face", f, "normal index"}, "normals", keep))
      return charged ? false : r.Fail(budget.Refusal());
  }
  part->hasNormals = true;
  return true;
}

// Extra coordinates are ignored; vertices without any get (0, 0).
bool ReadTexCoords(XLexer& lexer, const XNode& node, MemoryBudget& budget, XMeshPart* part, std::string* reason) {
  XValueReader r(lexer, node, reason);
  uint32_t count = 0;
  if (!r.Count(&count, 2, "texture coordinates")) return false;
  if (!budget.Resize(&part->texCoords, size_t(part->vertexCount) * 2, 0.0f)) return r.Fail(budget.Refusal());
  const uint32_t kept = std::min(count, part->vertexCount);
  if (!r.Floats(part->texCoords.data(), size_t(kept) * 2)) return false;
  // Read although dropped, so that a malformed extra still fails the file.
  for (uint32_t i = kept; i < count; ++i) {
    double uv[2];
    if (!r.Numbers(uv, 2)) return false;
  }
  part->hasTexCoords = true;
  return true;
}

// Colours come in any order, with the vertex each is for. Vertices not named stay opaque white,
// and one named twice keeps the last colour.
bool ReadColors(XLexer& lexer, const XNode& node, MemoryBudget& budget, XMeshPart* part, std::string* reason) {
  XValueReader r(lexer, node, reason);
  uint32_t count = 0;
  if (!r.Count(&count, 5, "vertex colours")) return false;
  if (!budget.Resize(&part->colors, part->vertexCount, D3DCOLOR(0xFFFFFFFFu))) return r.Fail(budget.Refusal());
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t vertex = 0;
    double rgba[4];
    if (!r.Index(&vertex, part->vertexCount, {"colour", i, "vertex"}, "vertices")) return false;
    if (!r.Numbers(rgba, 4)) return false;
    part->colors[vertex] = XColorFromFloats(rgba[0], rgba[1], rgba[2], rgba[3]);
  }
  part->hasColors = true;
  return true;
}

}  // namespace

// Compares bits, not values, so a matrix holding -0.0 counts as moved; its part then goes through
// a transform that is in effect the identity.
bool XMeshPart::Unmoved() const {
  static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return std::memcmp(world, kIdentity, sizeof kIdentity) == 0;
}

// Packs alpha, red, green and blue from the top byte down, clamping each to 0..255 and rounding to
// nearest: 0.5 gives 127.5 + 0.5 = 128, so (1, 0.5, 0, 1) becomes 0xFFFF8000.
D3DCOLOR XColorFromFloats(double r, double g, double b, double a) {
  // Written so that NaN fails the second test and becomes 0: converting it would be undefined.
  auto byte = [](double c) { return c >= 1.0 ? 255u : !(c > 0.0) ? 0u : uint32_t(c * 255.0 + 0.5); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Positions and faces come first because the children are read against them: normals against the
// faces, colours and texture coordinates against the vertex count, materials against the face
// count. A false return leaves `out` partly filled.
bool ReadXMeshPart(XLexer& lexer, const XTree& tree, const XNode& mesh, const XMaterialNames& names,
                   MemoryBudget& budget, XMeshPart* out, std::string* reason) {
  {
    // Scoped so that this reader is gone before the children's readers use the same lexer.
    XValueReader r(lexer, mesh, reason);
    if (!ReadPositionsAndFaces(r, budget, out)) return false;
  }
  // The first child of each kind counts; the rest (and unknown kinds) are ignored.
  bool seen[4] = {};
  for (const XChild& child : mesh.children) {
    // A reference by name rather than an object of its own; only the latter is read here.
    if (child.node < 0) continue;
    const XNode& node = tree.nodes[size_t(child.node)];
    bool ok = true;
    if (node.kind == XKind::kMeshNormals && !seen[0]) {
      seen[0] = true;
      ok = ReadNormals(lexer, node, budget, out, reason);
    } else if (node.kind == XKind::kMeshTextureCoords && !seen[1]) {
      seen[1] = true;
      ok = ReadTexCoords(lexer, node, budget, out, reason);
    } else if (node.kind == XKind::kMeshVertexColors && !seen[2]) {
      seen[2] = true;
      ok = ReadColors(lexer, node, budget, out, reason);
    } else if (node.kind == XKind::kMeshMaterialList && !seen[3]) {
      seen[3] = true;
      ok = ReadXMaterialList(lexer, tree, node, names, out->FaceCount(), budget, out, reason);
    }
    if (!ok) return false;
  }
  return true;
}
