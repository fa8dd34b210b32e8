// SkinWeights and XSkinMeshHeader, children of a Mesh.
#include "platform/util/xfile/x_read.h"
#include "platform/util/xfile/x_values.h"

namespace {

// The values are read as doubles and checked before the cast, so a negative or too large count is
// refused instead of wrapping. The comparison is negated so that a NaN fails it too.
bool ReadHeader(XLexer& lexer, const XNode& node, XSceneMesh* out, std::string* reason) {
  XValueReader r(lexer, node, reason);
  double v[3];
  if (!r.Numbers(v, 3)) return false;
  for (double x : v)
    if (!(x >= 0 && x <= 65535)) return r.Fail("bad count " + std::to_string(x) + " (a WORD)");
  out->hasSkinHeader = true;
  out->skinHeader = {uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2])};
  return true;
}

// Vertex indices name the file's positions of the mesh, as faces do.
bool ReadWeights(XLexer& lexer, const XNode& node, const XMeshPart& part, const XFrameNames& frames,
                 MemoryBudget& budget, XSkinWeights* out, std::string* reason) {
  // Reads in stored order: bone name, count, all vertex indices, all weights, then the offset
  // matrix. Indices and weights are separate runs, not pairs, hence the two loops.
  XValueReader r(lexer, node, reason);
  uint32_t count = 0;
  if (!r.String(&out->bone) || !r.Count(&count, 2, "weights")) return false;
  // One charge covers both arrays, 8 bytes per weight, so 1000 weights take 8000 bytes plus the
  // length of the name.
  if (!budget.TakeArray(count, sizeof(uint32_t) + sizeof(float)) || !budget.Take(out->bone.size()))
    return r.Fail(budget.Refusal());
  out->vertices.resize(count);
  for (uint32_t i = 0; i < count; ++i)
    if (!r.Index(&out->vertices[i], part.vertexCount, {"weight", i, "vertex"}, "vertices")) return false;
  out->weights.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    double w;
    if (!r.Number(&w)) return false;
    out->weights[i] = float(w);
  }
  if (!r.Numbers(out->offset, 16)) return false;
  // A bone that matches no frame does not fail the file; it keeps its name and gets -1.
  const auto found = frames.find(out->bone);
  out->frame = found == frames.end() ? -1 : found->second;
  return true;
}

}  // namespace

// A mesh placed many times (by reference) has its skins read, and charged, each time.
bool ReadXSkins(XLexer& lexer, const XTree& tree, const XMeshPart& part, const XFrameNames& frames,
                MemoryBudget& budget, XSceneMesh* out, std::string* reason) {
  // Goes back to the tree for the mesh object that the scene walk recorded in the part.
  const XNode& mesh = tree.nodes[part.node];
  out->name = mesh.name;
  // Counting first lets one Reserve cover all the skins, so the vector need not grow while they
  // are read one by one. The conditions must match those of the loop below.
  size_t skins = 0;
  for (const XChild& c : mesh.children)
    if (c.node >= 0 && tree.nodes[size_t(c.node)].kind == XKind::kSkinWeights) ++skins;
  if (!budget.Reserve(&out->skins, skins)) {
    *reason = lexer.Where(mesh.pos) + ": " + mesh.type + ": " + budget.Refusal();
    return false;
  }
  for (const XChild& c : mesh.children) {
    if (c.node < 0) continue;
    const XNode& node = tree.nodes[size_t(c.node)];
    // ReadHeader sets the flag on success, so the first header is used and later ones are skipped
    // unread.
    if (node.kind == XKind::kXSkinMeshHeader && !out->hasSkinHeader && !ReadHeader(lexer, node, out, reason))
      return false;
    if (node.kind != XKind::kSkinWeights) continue;
    // The entry is added before it is read and filled in place. If reading fails it stays half
    // filled, which the caller must treat as an unspecified result.
    out->skins.emplace_back();
    if (!ReadWeights(lexer, node, part, frames, budget, &out->skins.back(), reason)) return false;
  }
  return true;
}
