// SkinWeights and XSkinMeshHeader, children of a Mesh.
#include "platform/util/xfile/x_read.h"
#include "platform/util/xfile/x_values.h"

namespace {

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

// Vertex indices name the file's positions of the mesh, as faces do; those
// past its positions are dropped (other readers do the same), with a warning.
bool ReadWeights(XLexer& lexer, const XNode& node, const XMeshPart& part, const XFrameNames& frames,
                 MemoryBudget& budget, XSkinWeights* out, std::vector<std::string>* warnings, std::string* reason) {
  XValueReader r(lexer, node, reason);
  uint32_t count = 0;
  if (!r.String(&out->bone) || !r.Count(&count, 2, "weights")) return false;
  if (!budget.TakeArray(count, sizeof(uint32_t) + sizeof(float)) || !budget.Take(out->bone.size()))
    return r.Fail(budget.Refusal());
  out->vertices.resize(count);
  for (uint32_t i = 0; i < count; ++i)
    if (!r.Count(&out->vertices[i], 0, "weight vertex")) return false;
  out->weights.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    double w;
    if (!r.Number(&w)) return false;
    out->weights[i] = float(w);
  }
  if (!r.Numbers(out->offset, 16)) return false;
  uint32_t kept = 0, dropped = 0, firstBad = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (out->vertices[i] >= part.vertexCount) {
      if (dropped++ == 0) firstBad = out->vertices[i];
      continue;
    }
    out->vertices[kept] = out->vertices[i];
    out->weights[kept++] = out->weights[i];
  }
  out->vertices.resize(kept);
  out->weights.resize(kept);
  if (dropped > 0)
    warnings->push_back(lexer.Where(node.pos) + ": SkinWeights of '" + XPrintable(out->bone) +
                        "': " + std::to_string(dropped) + " of " + std::to_string(count) +
                        " weights name vertices past the " + std::to_string(part.vertexCount) +
                        " of the mesh (the first " + std::to_string(firstBad) + "); dropped");
  const auto found = frames.find(out->bone);
  out->frame = found == frames.end() ? -1 : found->second;
  return true;
}

// Each weight reaches every merged vertex made from its position (one per
// normal it has at the corners): a position split many ways and named many
// times multiplies, so what the skin will hold is charged before it is built.
bool ChargeInfluences(XLexer& lexer, const XNode& mesh, const XMeshPart& part, MemoryBudget& budget,
                      const XSceneMesh& out, std::string* reason) {
  std::vector<uint32_t> split;  // merged vertices per file position
  if (!budget.Resize(&split, part.vertexCount, 0u)) {
    *reason = lexer.Where(mesh.pos) + ": " + mesh.type + ": " + budget.Refusal();
    return false;
  }
  for (uint32_t p : out.sourcePosition)
    if (p < split.size()) ++split[p];
  uint64_t influences = 0;
  for (const XSkinWeights& s : out.skins)
    for (uint32_t p : s.vertices) influences += split[p];
  budget.Give(uint64_t(split.capacity()) * sizeof(uint32_t));
  if (budget.TakeArray(influences, sizeof(uint32_t) + sizeof(float))) return true;
  *reason = lexer.Where(mesh.pos) + ": " + mesh.type + ": its skin weights reach " + std::to_string(influences) +
            " vertex influences: " + budget.Refusal();
  return false;
}

}  // namespace

// A mesh placed many times (by reference) has its skins read, and charged, each time.
bool ReadXSkins(XLexer& lexer, const XTree& tree, const XMeshPart& part, const XFrameNames& frames,
                MemoryBudget& budget, XSceneMesh* out, std::vector<std::string>* warnings, std::string* reason) {
  const XNode& mesh = tree.nodes[part.node];
  out->name = mesh.name;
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
    if (node.kind == XKind::kXSkinMeshHeader && !out->hasSkinHeader && !ReadHeader(lexer, node, out, reason))
      return false;
    if (node.kind != XKind::kSkinWeights) continue;
    out->skins.emplace_back();
    if (!ReadWeights(lexer, node, part, frames, budget, &out->skins.back(), warnings, reason)) return false;
  }
  return skins == 0 || ChargeInfluences(lexer, mesh, part, budget, *out, reason);
}
