// MeshMaterialList, Material and TextureFilename.
//
// Face indexes: a list that gives one index means that index for every face;
// a shorter list (but more than one) repeats its last index; extra indexes
// are ignored. A list of no materials is treated as no list at all.
#include "platform/util/xfile/x_part.h"

#include "platform/util/xfile/x_values.h"

namespace {

// Far beyond any real path; keeps a name referenced many times from filling memory.
constexpr size_t kMaxTextureName = 1024;

D3DCOLORVALUE Rgba(const double* c, double a) { return {float(c[0]), float(c[1]), float(c[2]), float(a)}; }

bool ReadMaterial(XLexer& lexer, const XTree& tree, const XNode& node, MemoryBudget& budget, XMaterial* out,
                  std::string* reason) {
  double v[11];  // face colour RGBA, power, specular RGB, emissive RGB
  {
    XValueReader r(lexer, node, reason);
    if (!r.Numbers(v, 11)) return false;
  }
  out->material = D3DMATERIAL8{};
  out->material.Diffuse = Rgba(v, v[3]);
  out->material.Power = float(v[4]);
  out->material.Specular = Rgba(v + 5, 1.0);
  out->material.Emissive = Rgba(v + 8, 1.0);
  out->texture.clear();
  for (const XChild& child : node.children) {
    if (child.node < 0 || tree.nodes[size_t(child.node)].kind != XKind::kTextureFilename) continue;
    XValueReader r(lexer, tree.nodes[size_t(child.node)], reason);
    if (!r.String(&out->texture)) return false;
    if (out->texture.size() > kMaxTextureName)
      return r.Fail("texture name longer than " + std::to_string(kMaxTextureName) + " characters");
    if (out->texture.size() >= 16 && !budget.Take(out->texture.size() + 1)) return r.Fail(budget.Refusal());
    return true;
  }
  return true;
}

// The list's Material objects and references, in order.
bool ReadListMaterials(XLexer& lexer, const XTree& tree, const XNode& list, const XMaterialNames& names, uint32_t count,
                       MemoryBudget& budget, XMeshPart* out, std::string* reason) {
  for (const XChild& child : list.children) {
    if (out->materials.size() == count) break;
    int64_t index = child.node;
    if (child.node < 0) {
      const auto found = names.find(child.ref);
      if (found == names.end()) {
        *reason = lexer.Where(child.pos) + ": " + list.type + ": no material named '" + XPrintable(child.ref) + "'";
        return false;
      }
      index = found->second;
    } else if (tree.nodes[size_t(index)].kind != XKind::kMaterial) {
      continue;
    }
    out->materials.emplace_back();
    if (!ReadMaterial(lexer, tree, tree.nodes[size_t(index)], budget, &out->materials.back(), reason)) return false;
  }
  if (out->materials.size() < count) {
    *reason = lexer.Where(list.endPos) + ": " + list.type + ": " + std::to_string(count) + " materials announced, " +
              std::to_string(out->materials.size()) + " given";
    return false;
  }
  return true;
}

}  // namespace

bool ReadXMaterialList(XLexer& lexer, const XTree& tree, const XNode& list, const XMaterialNames& names,
                       uint32_t faceCount, MemoryBudget& budget, XMeshPart* out, std::string* reason) {
  uint32_t materials = 0, indexes = 0;
  {
    XValueReader r(lexer, list, reason);
    if (!r.Count(&materials, 0, "materials") || !r.Count(&indexes, 1, "face indexes")) return false;
    if (materials == 0) return true;
    if (!budget.Resize(&out->faceMaterials, faceCount, 0u)) return r.Fail(budget.Refusal());
    const uint32_t read = indexes < faceCount ? indexes : faceCount;
    for (uint32_t f = 0; f < read; ++f)
      if (!r.Index(&out->faceMaterials[f], materials, {"face", f, "material"}, "materials")) return false;
    for (uint32_t f = read; f < faceCount && read > 0; ++f) out->faceMaterials[f] = out->faceMaterials[read - 1];
  }
  // Checked before reserving: each material is a child object or reference of the list.
  if (materials > list.children.size()) {
    *reason = lexer.Where(list.endPos) + ": " + list.type + ": " + std::to_string(materials) +
              " materials announced, " + std::to_string(list.children.size()) + " given";
    return false;
  }
  if (!budget.Reserve(&out->materials, materials)) {
    *reason = lexer.Where(list.pos) + ": " + list.type + ": " + budget.Refusal();
    return false;
  }
  if (!ReadListMaterials(lexer, tree, list, names, materials, budget, out, reason)) return false;
  out->hasMaterialList = true;
  return true;
}
