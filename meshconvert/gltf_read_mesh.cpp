// Materials, meshes and skins. Each node's mesh becomes one mesh part, as
// the .x reader reads a Mesh (positions and normals mirrored back, winding
// reversed back, its primitives' materials as its material list), placed by
// its frame's transform; the parts are merged by the .x reader's merge, so
// the merged mesh is made exactly as for a .x file. Joints and weights then
// become each mesh's skin weights.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "meshconvert/gltf_read_steps.h"
#include "platform/util/xfile/x_merge.h"

namespace {

// --- Images and materials ---

// A URI's %XX escapes decoded: the file's own name.
std::string FileNameOf(const std::string& uri) {
  std::string out;
  for (size_t i = 0; i < uri.size(); ++i) {
    const auto hex = [&](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Both characters after the percent sign must be hex digits before std::stoi sees them, as it
    // throws on text it can't parse. "my%20rock.png" becomes "my rock.png", while a cut-off "%2"
    // at the end is copied as it stands.
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) && hex(uri[i + 2])) {
      out += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      // Steps over the two digits; the loop's own ++i steps over the percent sign.
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

// Each image the materials use: its bytes in the scene's images, or, for a
// file beside a .gltf, its name for the texture lookup; the name per image.
bool ReadImages(GltfRead& r, std::vector<std::string>* names) {
  const tinygltf::Model& m = r.model;
  // One entry per image of the model, so that a texture's source number indexes the names directly
  // in MaterialOf.
  names->assign(m.images.size(), std::string());
  for (size_t i = 0; i < m.images.size(); ++i) {
    const tinygltf::Image& image = m.images[i];
    std::string& name = (*names)[i];
    if (image.bufferView < 0 && !image.uri.empty() && image.image.empty()) {  // a file beside the .gltf
      name = FileNameOf(image.uri);
      continue;
    }
    name = "#image" + std::to_string(i);  // cannot be a file's name beside the model
    XSceneImage out;
    out.name = name;
    if (image.bufferView >= 0) {
      if (size_t(image.bufferView) >= m.bufferViews.size())
        return r.Fail("image " + std::to_string(i) + ": no such view");
      const tinygltf::BufferView& v = m.bufferViews[size_t(image.bufferView)];
      if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size())
        return r.Fail("image " + std::to_string(i) + ": no buffer");
      const std::vector<unsigned char>& b = m.buffers[size_t(v.buffer)].data;
      // Written as a subtraction after the first test so that offset plus length cannot wrap
      // round. With a buffer of 100 bytes, offset 90 and length 20, 20 > 10 refuses the view.
      if (v.byteOffset > b.size() || v.byteLength > b.size() - v.byteOffset)
        return r.Fail("image " + std::to_string(i) + ": its view does not fit its buffer");
      // Taken from the budget before the copy below, so a refused image allocates nothing.
      if (!r.budget.Take(v.byteLength)) return r.OutOfBudget();
      out.bytes.assign(b.begin() + ptrdiff_t(v.byteOffset), b.begin() + ptrdiff_t(v.byteOffset + v.byteLength));
    } else {
      if (!r.budget.Take(image.image.size())) return r.OutOfBudget();
      out.bytes = image.image;
    }
    r.scene->images.push_back(std::move(out));
  }
  return true;
}

// The finite test comes first because std::clamp hands a NaN straight back. Infinity also becomes
// 0, not 1.
float Unit(double v) { return std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 0.0f; }

// The writer's roughness (2 / (power + 2))^(1/4), inverted.
float PowerFromRoughness(double roughness) {
  // The lower limit of 0.01 keeps the fourth power away from zero, so the division stays finite.
  // Roughness 0.5 gives 2 / 0.0625 - 2 = 30, and 1 gives 0; a value that is not finite counts as
  // 1.
  const double r = std::clamp(std::isfinite(roughness) ? roughness : 1.0, 0.01, 1.0);
  return float(std::max(0.0, 2.0 / (r * r * r * r) - 2.0));
}

XMaterial MaterialOf(const tinygltf::Material& g, const tinygltf::Model& m, const std::vector<std::string>& images) {
  XMaterial x{};
  const std::vector<double>& base = g.pbrMetallicRoughness.baseColorFactor;
  if (base.size() == 4) x.material.Diffuse = {Unit(base[0]), Unit(base[1]), Unit(base[2]), Unit(base[3])};
  // An opaque material's alpha means nothing in glTF; here it would blend.
  if (g.alphaMode != "BLEND" && g.alphaMode != "MASK") x.material.Diffuse.a = 1;
  if (g.emissiveFactor.size() == 3)
    x.material.Emissive = {Unit(g.emissiveFactor[0]), Unit(g.emissiveFactor[1]), Unit(g.emissiveFactor[2]), 0};
  const auto specular = g.extensions.find("KHR_materials_specular");
  // The extension is free-form JSON, so its shape is checked before any number is read. Anything
  // but an array of three numbers leaves Specular as it was initialised, without failing the file.
  if (specular != g.extensions.end() && specular->second.Has("specularColorFactor")) {
    const tinygltf::Value& c = specular->second.Get("specularColorFactor");
    if (c.IsArray() && c.ArrayLen() == 3 && c.Get(0).IsNumber() && c.Get(1).IsNumber() && c.Get(2).IsNumber())
      x.material.Specular = {Unit(c.Get(0).GetNumberAsDouble()), Unit(c.Get(1).GetNumberAsDouble()),
                             Unit(c.Get(2).GetNumberAsDouble()), 1};
  }
  x.material.Power = PowerFromRoughness(g.pbrMetallicRoughness.roughnessFactor);
  // Two steps lead to the name: the material gives a texture, and the texture gives an image. A
  // number out of range at either step leaves the material without a texture instead of refusing
  // the file.
  const int t = g.pbrMetallicRoughness.baseColorTexture.index;
  if (t >= 0 && size_t(t) < m.textures.size()) {
    const int source = m.textures[size_t(t)].source;
    if (source >= 0 && size_t(source) < images.size()) x.texture = images[size_t(source)];
  }
  return x;
}

// --- Mesh parts ---

// One run of vertices: the attributes a primitive names (primitives that
// name the same accessors share their vertices).
struct Block {
  // The six numbers are accessor indices, -1 where the primitive lacks the attribute. `first` is
  // where the run starts among the part's vertices. Same() leaves out `first` and `count`: the
  // count follows from the POSITION accessor, and the start is given only once a block is known to
  // be new.
  int position = -1, normal = -1, texcoord = -1, colour = -1, joints = -1, weights = -1;
  uint32_t first = 0, count = 0;
  bool Same(const Block& b) const {
    return position == b.position && normal == b.normal && texcoord == b.texcoord && colour == b.colour &&
           joints == b.joints && weights == b.weights;
  }
};

int Attribute(const tinygltf::Primitive& p, const char* name) {
  const auto it = p.attributes.find(name);
  return it == p.attributes.end() ? -1 : it->second;
}

// What PlanPart works out and later steps rely on: ReadPart fills vertices per block and faces per
// primitive, and ReadSkin goes through the blocks again after the merge. blockOf runs parallel to
// mesh.primitives, so a primitive left out must still add its -1.
struct PartBuild {
  std::vector<Block> blocks;
  std::vector<int> blockOf;  // per primitive; -1 for one left out
  uint64_t triangles = 0;
};

// Counts vertices and triangles over all primitives first, then takes the part's arrays from the
// budget in one go. FillBlock and FillFaces then write into that room without asking the budget
// again.
bool PlanPart(GltfRead& r, const tinygltf::Mesh& mesh, PartBuild* plan, XMeshPart* part) {
  uint64_t vertices = 0;
  for (const tinygltf::Primitive& p : mesh.primitives) {
    if (p.mode != TINYGLTF_MODE_TRIANGLES) {
      if (p.mode != TINYGLTF_MODE_POINTS) r.Warn("primitives other than triangle lists are not drawn");
      plan->blockOf.push_back(-1);
      continue;
    }
    Block b{Attribute(p, "POSITION"), Attribute(p, "NORMAL"),   Attribute(p, "TEXCOORD_0"),
            Attribute(p, "COLOR_0"),  Attribute(p, "JOINTS_0"), Attribute(p, "WEIGHTS_0")};
    GltfAccessor a;
    if (!ViewAccessor(r, b.position, TINYGLTF_TYPE_VEC3, -1, false, "POSITION", &a)) return false;
    // The clamp keeps the cast from wrapping; a count that reaches the limit is then refused by
    // the check on `vertices` below. It is stored now because `a` is reused for the indices.
    b.count = uint32_t(std::min<size_t>(a.count, UINT32_MAX));
    size_t corners = a.count;
    if (p.indices >= 0) {
      if (!ViewAccessor(r, p.indices, TINYGLTF_TYPE_SCALAR, -1, true, "indices", &a)) return false;
      corners = a.count;
    }
    // Whole triangles only, as in FillFaces: 7 corners count as 2.
    plan->triangles += corners / 3;
    // One primitive with the attribute is enough to give the whole part the array. Blocks without
    // it keep the array's initial fill, which for colours is opaque white.
    part->hasNormals |= b.normal >= 0;
    part->hasTexCoords |= b.texcoord >= 0;
    part->hasColors |= b.colour >= 0;
    const auto same = std::find_if(plan->blocks.begin(), plan->blocks.end(), [&](const Block& o) { return o.Same(b); });
    // A primitive that shares a block adds triangles but no vertices. Two primitives over the same
    // 24 vertices with 36 indices each make 24 vertices and 24 triangles.
    if (same != plan->blocks.end()) {
      plan->blockOf.push_back(int(same - plan->blocks.begin()));
      continue;
    }
    // The running total is the block's start: blocks of 24 and 8 vertices start at 0 and 24.
    b.first = uint32_t(vertices);
    vertices += b.count;
    if (vertices >= UINT32_MAX) return r.Fail("mesh '" + mesh.name + "' has too many vertices");
    plan->blockOf.push_back(int(plan->blocks.size()));
    plan->blocks.push_back(b);
  }
  part->vertexCount = uint32_t(vertices);
  MemoryBudget& budget = r.budget;
  // faceStart gets one entry more than there are faces, to hold the end of the last one. It is
  // sized because FillFaces writes it by index; corners and faceMaterials are only reserved, since
  // FillFaces appends to them and takes their sizes as its position.
  const size_t n = vertices, t = size_t(plan->triangles);
  if (!budget.Resize(&part->positions, n * 3) || !budget.Resize(&part->faceStart, t + 1) ||
      !budget.Reserve(&part->corners, t * 3) || !budget.Reserve(&part->faceMaterials, t) ||
      (part->hasNormals && !budget.Resize(&part->flatNormals, n * 3)) ||
      (part->hasTexCoords && !budget.Resize(&part->texCoords, n * 2)) ||
      (part->hasColors && !budget.Resize(&part->colors, n, D3DCOLOR(0xFFFFFFFFu))))
    return r.OutOfBudget();
  return true;
}

// Vertex attributes with `components` numbers each into `out` (stride
// `components`), `count` of them; a list shorter than the positions is refused.
bool ReadNumbers(GltfRead& r, int accessor, int type, int otherType, const char* what, const Block& b, int components,
                 std::vector<double>* numbers) {
  GltfAccessor a;
  if (!ViewAccessor(r, accessor, type, otherType, false, what, &a)) return false;
  // A longer accessor is accepted and its surplus ignored.
  if (a.count < b.count)
    return r.Fail(std::string(what) + " accessor " + std::to_string(accessor) + " is shorter than POSITION");
  // The fill of 1.0 supplies components the accessor lacks: a VEC3 colour (0.2, 0.4, 0.6) read as
  // four components comes out as (0.2, 0.4, 0.6, 1), so it is opaque.
  numbers->assign(size_t(b.count) * size_t(components), 1.0);
  for (size_t v = 0; v < b.count; ++v)
    for (int c = 0; c < std::min(components, a.components); ++c)
      (*numbers)[v * size_t(components) + size_t(c)] = a.Get(v, c);
  return true;
}

// Expects the arrays PlanPart sized, and writes each attribute from b.first onwards so that blocks
// do not overlap. `n` is reused, as ReadNumbers assigns it afresh each time.
bool FillBlock(GltfRead& r, const Block& b, XMeshPart* part) {
  std::vector<double> n;
  if (!ReadNumbers(r, b.position, TINYGLTF_TYPE_VEC3, -1, "POSITION", b, 3, &n)) return false;
  // Negating z undoes the mirroring. Vertex 2 of a block that starts at 24 lands at positions 78
  // to 80.
  for (size_t v = 0; v < b.count; ++v)
    for (int k = 0; k < 3; ++k) part->positions[(b.first + v) * 3 + size_t(k)] = k == 2 ? -n[v * 3 + 2] : n[v * 3 + k];
  if (b.normal >= 0) {
    if (!ReadNumbers(r, b.normal, TINYGLTF_TYPE_VEC3, -1, "NORMAL", b, 3, &n)) return false;
    for (size_t v = 0; v < b.count; ++v)
      for (int k = 0; k < 3; ++k)
        part->flatNormals[(b.first + v) * 3 + size_t(k)] = float(k == 2 ? -n[v * 3 + 2] : n[v * 3 + k]);
  }
  if (b.texcoord >= 0) {
    if (!ReadNumbers(r, b.texcoord, TINYGLTF_TYPE_VEC2, -1, "TEXCOORD_0", b, 2, &n)) return false;
    for (size_t i = 0; i < size_t(b.count) * 2; ++i) part->texCoords[b.first * 2 + i] = float(n[i]);
  }
  if (b.colour >= 0) {
    if (!ReadNumbers(r, b.colour, TINYGLTF_TYPE_VEC4, TINYGLTF_TYPE_VEC3, "COLOR_0", b, 4, &n)) return false;
    for (size_t v = 0; v < b.count; ++v)
      part->colors[b.first + v] = XColorFromFloats(n[v * 4], n[v * 4 + 1], n[v * 4 + 2], n[v * 4 + 3]);
  }
  return true;
}

// The primitive's triangles, winding reversed back, with their material.
bool FillFaces(GltfRead& r, const tinygltf::Primitive& p, const Block& b, uint32_t material, XMeshPart* part) {
  GltfAccessor a;
  const bool indexed = p.indices >= 0;
  if (indexed && !ViewAccessor(r, p.indices, TINYGLTF_TYPE_SCALAR, -1, true, "indices", &a)) return false;
  // Without indices the block's vertices are taken in order, three to a triangle.
  const size_t corners = indexed ? a.count : b.count;
  for (size_t t = 0; t + 3 <= corners; t += 3) {
    uint32_t c[3];
    for (int k = 0; k < 3; ++k) {
      const double i = indexed ? a.Get(t + size_t(k), 0) : double(t + size_t(k));
      // Indices count from the primitive's own first vertex, so they are checked against its block
      // and not the whole part; otherwise a bad index could land in a neighbouring block. Index 5
      // in a block that starts at 24 becomes vertex 29.
      if (i >= b.count)
        return r.Fail("index " + std::to_string(uint64_t(i)) + " is beyond the " + std::to_string(b.count) +
                      " vertices of its primitive");
      c[k] = b.first + uint32_t(i);
    }
    // The number of materials so far is this face's number, so this has to run before the
    // push_back below.
    part->faceStart[part->faceMaterials.size()] = uint32_t(part->corners.size());
    // Mirroring z turns a triangle's facing round; swapping the last two corners restores it.
    part->corners.insert(part->corners.end(), {c[0], c[2], c[1]});
    part->faceMaterials.push_back(material);
  }
  // Closes the last face: two triangles give 0, 3, 6. The next primitive's first face writes the
  // same value to the same entry.
  part->faceStart[part->faceMaterials.size()] = uint32_t(part->corners.size());
  return true;
}

// The materials the primitives use, in the file's order, as the part's list.
void PartMaterials(const tinygltf::Mesh& mesh, const std::vector<XMaterial>& materials, std::map<int, uint32_t>* local,
                   XMeshPart* part) {
  // Missing and out-of-range materials share the key -1. The zeros are placeholders, since places
  // can be given only once all the keys are known.
  for (const tinygltf::Primitive& p : mesh.primitives)
    (*local)[p.material >= 0 && size_t(p.material) < materials.size() ? p.material : -1] = 0;
  part->hasMaterialList = !(local->size() == 1 && local->begin()->first == -1);
  if (!part->hasMaterialList) return;
  // The map runs in key order, so -1 comes first if present. Primitives with materials 4, none and
  // 2 get places 2, 0 and 1, with plain white at place 0.
  for (auto& [index, at] : *local) {
    at = uint32_t(part->materials.size());
    XMaterial white{};
    white.material.Diffuse = {1, 1, 1, 1};
    part->materials.push_back(index >= 0 ? materials[size_t(index)] : white);
  }
}

// The order matters: PlanPart sizes the arrays the fills write to, and PartMaterials must give out
// places before FillFaces stores them per face. The plan goes back to the caller because ReadSkin
// needs its blocks.
bool ReadPart(GltfRead& r, const tinygltf::Mesh& mesh, const std::vector<XMaterial>& materials, int32_t frame,
              XMeshPart* part, PartBuild* plan) {
  part->frame = frame;
  std::copy_n(&r.combined[size_t(frame) * 16], 16, part->world);
  if (!PlanPart(r, mesh, plan, part)) return false;
  for (const Block& b : plan->blocks)
    if (!FillBlock(r, b, part)) return false;
  std::map<int, uint32_t> local;
  PartMaterials(mesh, materials, &local, part);
  for (size_t i = 0; i < mesh.primitives.size(); ++i) {
    if (plan->blockOf[i] < 0) continue;
    const tinygltf::Primitive& p = mesh.primitives[i];
    // Must fold bad material numbers to -1 just as PartMaterials does, so that the key is found in
    // `local`.
    const int key = p.material >= 0 && size_t(p.material) < materials.size() ? p.material : -1;
    if (!FillFaces(r, p, plan->blocks[size_t(plan->blockOf[i])], part->hasMaterialList ? local[key] : 0, part))
      return false;
  }
  part->faceStart.resize(part->faceMaterials.size() + 1);  // planned room: every primitive's
  return true;
}

// --- Skins ---

// The skin weights of a mesh whose node has a skin: one per joint, naming
// the part's vertices it moves, the inverse bind matrix mirrored back.
bool ReadSkin(GltfRead& r, const tinygltf::Skin& skin, const PartBuild& plan, XSceneMesh* out) {
  const tinygltf::Model& m = r.model;
  const size_t joints = skin.joints.size();
  // Starts as identity matrices, which stand when the skin names no inverse bind matrices. The
  // step of 5 reaches the diagonal: elements 0, 5, 10 and 15.
  std::vector<double> inverse(joints * 16, 0.0);
  for (size_t j = 0; j < joints; ++j)
    for (int k = 0; k < 4; ++k) inverse[j * 16 + size_t(k) * 5] = 1;
  if (skin.inverseBindMatrices >= 0) {
    GltfAccessor a;
    if (!ViewAccessor(r, skin.inverseBindMatrices, TINYGLTF_TYPE_MAT4, -1, false, "inverseBindMatrices", &a))
      return false;
    if (a.count < joints) return r.Fail("skin '" + skin.name + "' has fewer inverse bind matrices than joints");
    for (size_t j = 0; j < joints; ++j)
      for (int k = 0; k < 16; ++k) inverse[j * 16 + size_t(k)] = a.Get(j, k);
  }
  if (!r.budget.TakeArray(joints, sizeof(XSkinWeights))) return r.OutOfBudget();
  // A joint that moves no vertex keeps its entry too, so a number from JOINTS_0 indexes the list
  // directly.
  out->skins.resize(joints);
  for (size_t j = 0; j < joints; ++j) {
    const int node = skin.joints[j];
    if (node < 0 || size_t(node) >= m.nodes.size())
      return r.Fail("skin '" + skin.name + "' names a node the file lacks");
    XSkinWeights& w = out->skins[j];
    // A joint outside the scene has frame -1 and goes by its node's name. Otherwise the frame's
    // name is used, which can differ from the node's when extras hold one.
    w.frame = r.frameOf[size_t(node)];
    w.bone = w.frame >= 0 ? r.scene->frames[size_t(w.frame)].name : m.nodes[size_t(node)].name;
    MirrorBack(&inverse[j * 16], w.offset);
  }
  uint32_t most = 0;
  // Goes by block and not by primitive, so vertices shared by several primitives get their weights
  // once.
  for (const Block& b : plan.blocks) {
    if (b.joints < 0 || b.weights < 0) continue;
    GltfAccessor ja, wa;
    if (!ViewAccessor(r, b.joints, TINYGLTF_TYPE_VEC4, -1, true, "JOINTS_0", &ja) ||
        !ViewAccessor(r, b.weights, TINYGLTF_TYPE_VEC4, -1, false, "WEIGHTS_0", &wa))
      return false;
    if (ja.count < b.count || wa.count < b.count) return r.Fail("JOINTS_0 or WEIGHTS_0 is shorter than POSITION");
    for (uint32_t v = 0; v < b.count; ++v) {
      uint32_t used = 0;
      for (int k = 0; k < 4; ++k) {
        const double joint = ja.Get(v, k), weight = wa.Get(v, k);
        // Written this way to drop NaN as well as zero and negative weights. It comes before the
        // joint check, so an unused slot may hold any joint number.
        if (!(weight > 0)) continue;
        if (joint >= double(joints))
          return r.Fail("a vertex names joint " + std::to_string(uint64_t(joint)) + " of " + std::to_string(joints));
        XSkinWeights& w = out->skins[size_t(joint)];
        if (!r.budget.Grow(&w.vertices, 1) || !r.budget.Grow(&w.weights, 1)) return r.OutOfBudget();
        w.vertices.push_back(b.first + v);
        w.weights.push_back(float(weight));
        ++used;
      }
      most = std::max(most, used);
    }
  }
  out->hasSkinHeader = true;
  out->skinHeader.maxWeightsPerVertex = most;
  // Three corners with up to `most` weights each, but no more than the skin has joints: 4 weights
  // and 60 joints give 12, while 5 joints give 5.
  out->skinHeader.maxWeightsPerFace = std::min<uint32_t>(3 * most, uint32_t(joints));
  out->skinHeader.bones = uint32_t(joints);
  return true;
}

}  // namespace

// Needs ReadGltfNodes to have run, for nodeOf, frameOf and combined. Images come before materials,
// which take their names, and skins come after the merge, which makes the meshes they are stored
// in.
bool ReadGltfMeshes(GltfRead& r) {
  const tinygltf::Model& m = r.model;
  std::vector<std::string> images;
  if (!ReadImages(r, &images)) return false;
  std::vector<XMaterial> materials;
  for (const tinygltf::Material& g : m.materials) materials.push_back(MaterialOf(g, m, images));
  std::vector<XMeshPart> parts;
  std::vector<PartBuild> plans;
  std::vector<int> meshOf;
  // Goes by frame, so meshes on nodes outside the scene are not read, and a mesh used by two nodes
  // becomes two parts, each with its own transform.
  for (size_t f = 0; f < r.nodeOf.size(); ++f) {
    const tinygltf::Node& node = m.nodes[size_t(r.nodeOf[f])];
    if (node.mesh < 0) continue;
    if (size_t(node.mesh) >= m.meshes.size()) return r.Fail("node '" + node.name + "' names a mesh the file lacks");
    parts.emplace_back();
    // `plans` and `meshOf` grow in step with `parts`. The loop after the merge uses one index for
    // all of them and for scene->meshes, so it relies on the merge giving one mesh per part in the
    // same order.
    plans.emplace_back();
    meshOf.push_back(node.mesh);
    if (!ReadPart(r, m.meshes[size_t(node.mesh)], materials, int32_t(f), &parts.back(), &plans.back())) return false;
  }
  if (!MergeXMeshParts(parts, r.budget, &r.scene->mesh, &r.reason, &r.scene->meshes)) return false;
  r.scene->mesh.warnings = r.scene->warnings;
  for (size_t i = 0; i < r.scene->meshes.size(); ++i) {
    const tinygltf::Mesh& mesh = m.meshes[size_t(meshOf[i])];
    XSceneMesh& out = r.scene->meshes[i];
    out.name = mesh.name;
    // The skin belongs to the node, not the mesh, so it is found through the mesh's frame; two
    // nodes that share a mesh may have different skins.
    const tinygltf::Node& node = m.nodes[size_t(r.nodeOf[size_t(out.frame)])];
    if (node.skin < 0) continue;
    if (size_t(node.skin) >= m.skins.size()) return r.Fail("node '" + node.name + "' names a skin the file lacks");
    if (!ReadSkin(r, m.skins[size_t(node.skin)], plans[i], &out)) return false;
  }
  return true;
}
