// SkinWeights and XSkinMeshHeader, children of a Mesh.
#include <algorithm>
#include <cmath>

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

// The lists as the count says: n indices, n weights, the offset. False when
// they do not hold that (reading stopped, or values are left over).
bool ReadEven(XValueReader& r, uint32_t count, XSkinWeights* out) {
  for (uint32_t i = 0; i < count; ++i)
    if (!r.Count(&out->vertices[i], 0, "weight vertex")) return false;
  for (uint32_t i = 0; i < count; ++i) {
    double w;
    if (!r.Number(&w)) return false;
    out->weights[i] = float(w);
  }
  return r.Numbers(out->offset, 16) && r.AtEnd();
}

// Index and weight lists of different lengths: every value up to the
// closing brace, split where the separators end the index list, the last
// 16 being the offset; the shorter list's length is used, with a warning.
bool ReadUneven(XLexer& lexer, const XNode& node, MemoryBudget& budget, uint32_t count, XSkinWeights* out,
                std::vector<std::string>* warnings, std::string* reason) {
  XValueReader r(lexer, node, reason);
  uint32_t ignored;
  if (!r.String(&out->bone) || !r.Count(&ignored, 0, "weights")) return false;
  std::vector<double> values;
  size_t indices = SIZE_MAX;  // where the index list ends
  while (!r.AtEnd()) {
    if (!budget.Grow(&values, 1)) return r.Fail(budget.Refusal());
    values.emplace_back();
    if (!r.Number(&values.back())) return false;
    if (indices == SIZE_MAX && r.ListEnded()) indices = values.size();
  }
  if (values.size() < 16 || indices > values.size() - 16)
    return r.Fail(std::to_string(count) + " weights, but the lists do not hold them and an offset");
  const size_t weights = values.size() - 16 - indices;
  const uint32_t used = uint32_t(std::min<size_t>(count, std::min(indices, weights)));
  for (uint32_t i = 0; i < used; ++i) {
    const double v = values[i];
    if (!(v >= 0 && v <= 4294967295.0) || v != std::floor(v)) return r.Fail("bad weight vertex " + std::to_string(v));
    out->vertices[i] = uint32_t(v);
    out->weights[i] = float(values[indices + i]);
  }
  std::copy_n(&values[values.size() - 16], 16, out->offset);
  out->vertices.resize(used);
  out->weights.resize(used);
  warnings->push_back(lexer.Where(node.pos) + ": SkinWeights of '" + XPrintable(out->bone) +
                      "': " + std::to_string(indices) + " vertex indices and " + std::to_string(weights) +
                      " weights for " + std::to_string(count) + "; the first " + std::to_string(used) + " used");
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
  out->weights.resize(count);
  if (!ReadEven(r, count, out)) {
    const std::string even = *reason;  // what the lists as counted met
    if (!ReadUneven(lexer, node, budget, count, out, warnings, reason)) {
      if (!even.empty()) *reason = even;
      return false;
    }
  }
  uint32_t kept = 0, dropped = 0, firstBad = 0;
  for (uint32_t i = 0; i < out->vertices.size(); ++i) {
    if (out->vertices[i] >= part.vertexCount) {
      if (dropped++ == 0) firstBad = out->vertices[i];
      continue;
    }
    out->vertices[kept] = out->vertices[i];
    out->weights[kept++] = out->weights[i];
  }
  if (dropped > 0)
    warnings->push_back(lexer.Where(node.pos) + ": SkinWeights of '" + XPrintable(out->bone) +
                        "': " + std::to_string(dropped) + " of " + std::to_string(out->vertices.size()) +
                        " weights name vertices past the " + std::to_string(part.vertexCount) +
                        " of the mesh (the first " + std::to_string(firstBad) + "); dropped");
  out->vertices.resize(kept);
  out->weights.resize(kept);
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
