// ReadXScene: the shared reading steps with the frame hierarchy recorded,
// the merge with its vertex sources, then skins and animations.
#include <algorithm>
#include <unordered_set>

#include "platform/util/xfile/x_merge.h"
#include "platform/util/xfile/x_read.h"

namespace {

bool ReadWithin(const void* data, size_t size, MemoryBudget& budget, XScene* out, std::string* reason) {
  *out = XScene{};
  XParsed parsed;
  if (!ParseXFile(data, size, budget, &parsed, reason, &out->frames)) return false;
  out->mesh.format = parsed.header.format;
  out->mesh.floatBits = parsed.header.floatBits;
  out->mesh.warnings = parsed.tree.warnings;
  out->warnings = parsed.tree.warnings;
  // The merge must run before the skins: it fills `out->meshes`, and the loop below pairs each
  // part with the entry at the same index.
  if (!MergeXMeshParts(parsed.parts, budget, &out->mesh, reason, &out->meshes)) return false;
  XFrameNames names;
  if (!budget.TakeArray(out->frames.size(), 64)) {  // a name index entry each
    *reason = budget.Refusal();
    return false;
  }
  // `emplace` leaves an existing entry alone, so if frames 3 and 7 share a name, the name leads to
  // 3. Frames without a name get no entry.
  for (size_t i = 0; i < out->frames.size(); ++i)
    if (!out->frames[i].name.empty()) names.emplace(out->frames[i].name, int32_t(i));
  for (size_t i = 0; i < parsed.parts.size(); ++i)
    if (!ReadXSkins(*parsed.lexer, parsed.tree, parsed.parts[i], names, budget, &out->meshes[i], &out->warnings,
                    reason))
      return false;
  return ReadXAnimations(*parsed.lexer, parsed.tree, names, budget, out, reason);
}

}  // namespace

bool ReadXScene(const void* data, size_t size, XScene* out, std::string* reason) {
  MemoryBudget budget(MemoryBudget::LimitFor(size));
  return XRefuseOutOfMemory([&] { return ReadWithin(data, size, budget, out, reason); }, reason);
}

// A counting sort by file position. With sourcePosition {0, 2, 0} there are 3 positions; the
// counts, stored one slot up, are {0, 2, 0, 1} and their running sums {0, 2, 2, 3}, so `vertices`
// becomes {0, 2, 1} and position 1 has an empty range.
XPositionVertices::XPositionVertices(const XSceneMesh& mesh) {
  uint32_t positions = 0;
  for (uint32_t v = 0; v < mesh.vertexCount; ++v) positions = std::max(positions, mesh.sourcePosition[v] + 1);
  first.assign(size_t(positions) + 1, 0);
  vertices.resize(mesh.vertexCount);
  for (uint32_t v = 0; v < mesh.vertexCount; ++v) ++first[mesh.sourcePosition[v] + 1];
  for (uint32_t p = 0; p < positions; ++p) first[p + 1] += first[p];
  // Write cursors are a copy, since `first` must keep the range starts after the vertices are
  // placed.
  std::vector<uint32_t> at(first.begin(), first.end() - 1);
  for (uint32_t v = 0; v < mesh.vertexCount; ++v) vertices[at[mesh.sourcePosition[v]]++] = v;
}

// Counts by name, so a bone that moves several meshes counts once.
uint32_t XScene::BoneCount() const {
  std::unordered_set<std::string> bones;
  for (const XSceneMesh& m : meshes)
    for (const XSkinWeights& s : m.skins) bones.insert(s.bone);
  return uint32_t(bones.size());
}
