/*
 * Builds one vertex buffer, one triangle list and one material list from the parsed parts.
 * Materials are merged first, since the triangles need to know where each part's list begins.
 * Then, part by part, SplitVertices decides which (position, normal) pairs become vertices,
 * WriteVertex fills their bytes, RecordSources notes their origin if asked, and AppendTriangles
 * fans the faces through the same Split. The order inside that loop matters, because a part's
 * arrays are released once their last reader is done.
 */
#include "platform/util/xfile/x_merge.h"

#include "platform/device/fvf.h"
#include "platform/util/xfile/x_matrix.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Each vertex of a mesh: its position and, with normals, its normal index.
// Until a position meets a second normal (and is copied) nothing is stored
// for positions and corners: vertex v is position v, a corner's vertex its
// position.
struct Split {
  uint32_t count = 0;
  bool copied = false;
  std::vector<uint32_t> position, normal, cornerVertex;

  uint32_t Position(uint32_t v) const { return copied ? position[v] : v; }
  uint32_t Normal(uint32_t v) const { return normal.empty() ? kNone : normal[v]; }
  uint32_t CornerVertex(const XMeshPart& part, size_t c) const { return copied ? cornerVertex[c] : part.corners[c]; }
  uint64_t Bytes() const { return 4 * uint64_t(position.capacity() + normal.capacity() + cornerVertex.capacity()); }
};

// What one entry of the map of split copies costs: its node and bucket.
constexpr uint64_t kCopyEntryBytes = 48;

// Switches the split from implied to stored indexes, at the first position to meet a second
// normal. Corners before `corner` all kept their own position as vertex: for a clash at corner 5,
// corners 0 to 4 are copied from the part and the caller appends from 5 on. Those appends need no
// further charge, as room for all corners is reserved here.
bool FirstCopy(const XMeshPart& part, size_t corner, MemoryBudget& budget, Split* s) {
  if (!budget.Resize(&s->position, part.vertexCount) || !budget.Reserve(&s->cornerVertex, part.corners.size()))
    return false;
  s->copied = true;
  for (uint32_t i = 0; i < part.vertexCount; ++i) s->position[i] = i;
  s->cornerVertex.assign(part.corners.begin(), part.corners.begin() + corner);
  return true;
}

// False when the budget has no room for the split.
bool SplitVertices(const XMeshPart& part, MemoryBudget& budget, Split* s) {
  s->count = part.vertexCount;
  if (!part.hasNormals) return true;
  if (!budget.Resize(&s->normal, part.vertexCount, kNone)) return false;
  if (part.normalCorners.empty()) {  // normals indexed as the positions: no position meets two
    // Normal p exists for each p used here: the normals reader checked these same indexes against
    // the normal count before it left normalCorners empty.
    for (const uint32_t p : part.corners) s->normal[p] = p;
    return true;
  }
  std::unordered_map<uint64_t, uint32_t> copies;
  uint64_t copyBytes = 0;
  bool ok = true;
  for (size_t c = 0; c < part.corners.size() && ok; ++c) {
    const uint32_t p = part.corners[c], n = part.NormalCorner(c);
    // The first normal to arrive claims the position's original vertex. If position 1 of a
    // 4-vertex mesh meets normal 0, then 3, then 0 again, the first and last corners use vertex 1
    // and the middle one gets copy 4.
    if (s->normal[p] == kNone) s->normal[p] = n;
    if (s->normal[p] == n) {
      if (s->copied) s->cornerVertex.push_back(p);
      continue;
    }
    if (!s->copied && !(ok = FirstCopy(part, c, budget, s))) break;
    // Position in the high half, normal in the low half: two different pairs cannot share a key,
    // and a pair met again finds its copy.
    const uint64_t key = uint64_t(p) << 32 | n;
    auto it = copies.find(key);
    if (it == copies.end()) {
      if (!(ok = budget.Take(kCopyEntryBytes) && budget.Grow(&s->position, 1) && budget.Grow(&s->normal, 1))) break;
      copyBytes += kCopyEntryBytes;
      it = copies.emplace(key, s->count++).first;
      s->position.push_back(p);
      s->normal.push_back(n);
    }
    s->cornerVertex.push_back(it->second);
  }
  // Also reached when the budget runs out, as the loop breaks to here rather than returning.
  budget.Give(copyBytes);  // the map goes now
  return ok;
}

// Frees what the merge no longer needs and gives its room back.
template <class T>
void Release(std::vector<T>* v, MemoryBudget& budget) {
  budget.Give(uint64_t(v->capacity()) * sizeof(T));
  // Swapping with an empty vector frees the memory; clear() would keep the capacity just given
  // back.
  std::vector<T>().swap(*v);
}

void PutFloats(uint8_t* dst, const float* v, size_t n) { std::memcpy(dst, v, n * sizeof(float)); }

// Writes one vertex at `dst`; a negative offset in `l` means the format lacks that field. `nm` is
// null for a part its frame does not move, whose normals then keep their file values.
void WriteVertex(const XMeshPart& part, const FvfLayout& l, uint32_t p, uint32_t n, const double* nm, uint8_t* dst) {
  const double* w = part.world;
  const double* s = &part.positions[size_t(p) * 3];
  float pos[3];
  // Row vector times matrix, with the translation in elements 12 to 14; summed in double and
  // rounded to float once.
  for (int j = 0; j < 3; ++j) pos[j] = float(s[0] * w[j] + s[1] * w[4 + j] + s[2] * w[8 + j] + w[12 + j]);
  PutFloats(dst, pos, 3);
  if (l.normal >= 0) {
    float normal[3] = {0, 0, 0};
    if (n != kNone) {
      const double v[3] = {part.Normal(size_t(n) * 3), part.Normal(size_t(n) * 3 + 1), part.Normal(size_t(n) * 3 + 2)};
      double t[3];
      for (int j = 0; j < 3; ++j) t[j] = nm ? v[0] * nm[j] + v[1] * nm[3 + j] + v[2] * nm[6 + j] : v[j];
      const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      const double tlen = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
      // Brings the normal back to its file length. A frame that doubles all sizes has 4 on the
      // diagonal of its cofactor matrix: (0, 0, 1) becomes (0, 0, 4) and is scaled by 1 / 4. A
      // singular frame can give a zero vector, which stays zero instead of being divided by.
      const double scale = nm && tlen > 0 ? len / tlen : 1.0;
      for (int j = 0; j < 3; ++j) normal[j] = float(t[j] * scale);
    }
    PutFloats(dst + l.normal, normal, 3);
  }
  if (l.diffuse >= 0) {
    const D3DCOLOR c = part.hasColors ? part.colors[p] : 0xFFFFFFFFu;
    std::memcpy(dst + l.diffuse, &c, 4);
  }
  if (l.tex >= 0) {
    const float uv[2] = {part.hasTexCoords ? part.texCoords[size_t(p) * 2] : 0.0f,
                         part.hasTexCoords ? part.texCoords[size_t(p) * 2 + 1] : 0.0f};
    PutFloats(dst + l.tex, uv, 2);
  }
}

// False when the budget has no room for the copies.
bool MergeMaterials(const std::vector<XMeshPart>& parts, MemoryBudget& budget, XMesh* out,
                    std::vector<uint32_t>* firstMaterial) {
  // Starts at one to leave room for the shared default, needed or not.
  uint64_t count = 1, textBytes = 0;
  for (const XMeshPart& part : parts)
    for (const XMaterial& m : part.materials) {
      ++count;
      // Names under 16 characters are taken to fit inside the string object, the same rule
      // ReadMaterial charges by.
      textBytes += m.texture.size() >= 16 ? m.texture.size() + 1 : 0;
    }
  if (!budget.Reserve(firstMaterial, parts.size()) || !budget.Reserve(&out->materials, count) ||
      !budget.Take(textBytes))
    return false;
  bool needDefault = false;
  for (const XMeshPart& part : parts) {
    // For parts with 2, no and 3 materials the starts are first 0, 2 and 2; the middle part has no
    // list, so its start becomes 5, the default's index, below.
    firstMaterial->push_back(uint32_t(out->materials.size()));
    if (part.hasMaterialList)
      out->materials.insert(out->materials.end(), part.materials.begin(), part.materials.end());
    else
      needDefault = true;
  }
  if (!needDefault) return true;
  const uint32_t shared = uint32_t(out->materials.size());
  for (size_t i = 0; i < parts.size(); ++i)
    if (!parts[i].hasMaterialList) (*firstMaterial)[i] = shared;
  XMaterial white{};
  white.material.Diffuse = {1, 1, 1, 1};
  out->materials.push_back(white);
  return true;
}

bool Fail(const std::string& why, std::string* reason) {
  *reason = why;
  return false;
}

// Into room the caller reserved for every triangle.
void AppendTriangles(const XMeshPart& part, const Split& s, uint32_t base, uint32_t firstMaterial, XMesh* out) {
  // A face of k corners fans into k - 2 triangles, so a triangle and a quad (7 corners, 2 faces)
  // give 3. The subtraction cannot wrap, because the reader refuses faces with fewer than 3
  // corners.
  const size_t triangles = part.corners.size() - 2 * size_t(part.FaceCount());
  if (triangles == 0) return;  // a mesh of points only: no index to point at
  const size_t at = out->attributes.size();
  out->indices.resize(out->indices.size() + triangles * 3);
  out->attributes.resize(at + triangles);
  uint32_t* index = &out->indices[at * 3];
  uint32_t* attribute = &out->attributes[at];
  for (uint32_t f = 0; f < part.FaceCount(); ++f) {
    const uint32_t begin = part.faceStart[f], end = part.faceStart[f + 1];
    const uint32_t material = firstMaterial + (part.hasMaterialList ? part.faceMaterials[f] : 0);
    const uint32_t first = base + s.CornerVertex(part, begin);
    for (uint32_t c = begin + 2; c < end; ++c, index += 3) {
      index[0] = first;
      index[1] = base + s.CornerVertex(part, c - 1);
      index[2] = base + s.CornerVertex(part, c);
      *attribute++ = material;
    }
  }
}

// Keeps the vertices as they were before the frame transform, in the order of the merged ones. It
// reads the part's positions and normals, so it has to run before they are released.
void RecordSources(const XMeshPart& part, const Split& s, uint32_t base, XSceneMesh* mesh) {
  mesh->frame = part.frame;
  mesh->firstVertex = base;
  mesh->vertexCount = s.count;
  mesh->sourcePosition.resize(s.count);
  mesh->positions.resize(size_t(s.count) * 3);
  if (part.hasNormals) mesh->normals.assign(size_t(s.count) * 3, 0.0f);
  for (uint32_t v = 0; v < s.count; ++v) {
    const uint32_t p = s.Position(v), n = s.Normal(v);
    mesh->sourcePosition[v] = p;
    for (int k = 0; k < 3; ++k) mesh->positions[v * 3 + k] = float(part.positions[size_t(p) * 3 + k]);
    if (part.hasNormals && n != kNone)
      for (int k = 0; k < 3; ++k) mesh->normals[v * 3 + k] = float(part.Normal(size_t(n) * 3 + k));
  }
}

}  // namespace

bool MergeXMeshParts(std::vector<XMeshPart>& parts, MemoryBudget& budget, XMesh* out, std::string* reason,
                     std::vector<XSceneMesh>* meshes) {
  DWORD fvf = D3DFVF_XYZ;
  uint64_t triangles = 0;
  for (const XMeshPart& part : parts) {
    if (part.hasNormals) fvf |= D3DFVF_NORMAL;
    if (part.hasColors) fvf |= D3DFVF_DIFFUSE;
    if (part.hasTexCoords) fvf |= D3DFVF_TEX1;
    triangles += part.corners.size() - 2 * uint64_t(part.FaceCount());
  }
  FvfLayout layout;
  FvfLayoutOf(fvf, &layout);  // position, normal, diffuse, tex1: always usable
  out->fvf = fvf;
  out->stride = layout.size;
  // Three 4-byte indexes make 12 bytes a triangle, so this keeps the byte size of the index data
  // within a UINT.
  if (triangles > std::numeric_limits<UINT>::max() / 12)
    return Fail("mesh too large: " + std::to_string(triangles) + " triangles", reason);
  const std::string refusal = "merging the meshes: " + budget.Refusal();
  std::vector<uint32_t> firstMaterial;
  if (!MergeMaterials(parts, budget, out, &firstMaterial)) return Fail(refusal, reason);
  if (meshes && !budget.TakeArray(parts.size(), sizeof(XSceneMesh))) return Fail(refusal, reason);
  if (meshes) meshes->resize(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    XMeshPart& part = parts[i];
    Split split;
    if (!SplitVertices(part, budget, &split)) return Fail(refusal, reason);
    Release(&part.normalCorners, budget);
    // Kept in 64 bits so that the size test sees the true total; past it, the casts to 32 bits
    // lose nothing.
    const uint64_t base = out->vertexCount, total = base + split.count;
    if (total * layout.size > std::numeric_limits<UINT>::max())
      return Fail("mesh too large: more than " + std::to_string(total) + " vertices", reason);
    double normalMatrix[9];
    const bool transformNormals = !part.Unmoved();
    if (transformNormals) NormalMatrix(part.world, normalMatrix);
    if (!budget.Grow(&out->vertices, size_t(total) * layout.size - out->vertices.size())) return Fail(refusal, reason);
    out->vertices.resize(size_t(total) * layout.size);
    for (uint32_t v = 0; v < split.count; ++v)
      WriteVertex(part, layout, split.Position(v), split.Normal(v), transformNormals ? normalMatrix : nullptr,
                  &out->vertices[size_t(base + v) * layout.size]);
    out->vertexCount = uint32_t(total);
    // The sources: a position index, a position and a normal per vertex.
    if (meshes && !budget.TakeArray(split.count, 4 + 12 + (part.hasNormals ? 12 : 0))) return Fail(refusal, reason);
    if (meshes) RecordSources(part, split, uint32_t(base), &(*meshes)[i]);
    // What the vertices came from goes before the triangles take room.
    Release(&part.positions, budget), Release(&part.normals, budget), Release(&part.flatNormals, budget);
    Release(&part.texCoords, budget), Release(&part.colors, budget);
    // Done once, for the triangles of all parts, so AppendTriangles does not reallocate. Waiting
    // until the first part's sources are gone lowers the peak.
    if (i == 0 &&
        (!budget.Reserve(&out->indices, size_t(triangles) * 3) || !budget.Reserve(&out->attributes, size_t(triangles))))
      return Fail(refusal, reason);
    AppendTriangles(part, split, uint32_t(base), firstMaterial[i], out);
    Release(&part.corners, budget), Release(&part.faceStart, budget), Release(&part.faceMaterials, budget);
    // The split's arrays die at the end of this pass; AppendTriangles was the last to need
    // cornerVertex.
    budget.Give(split.Bytes());
  }
  return true;
}
