#include "meshview/model.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>
#include <unordered_set>

#include "meshconvert/gltf_read.h"  // without MC_HAVE_GLTF only its LooksLikeGltf
#include "platform/util/file_lookup.h"
#include "platform/util/file_read.h"
#include "platform/util/xfile/x_device_mesh.h"

namespace {

void BoundingBox(const std::vector<uint8_t>& vertices, uint32_t count, uint32_t stride, float* box) {
  // Starts inside out so that the first vertex sets both ends. Comparisons with NaN are false, so
  // a NaN coordinate changes nothing.
  for (int k = 0; k < 3; ++k) box[k] = FLT_MAX, box[k + 3] = -FLT_MAX;
  for (uint32_t v = 0; v < count; ++v) {
    float p[3];
    std::memcpy(p, &vertices[size_t(v) * stride], sizeof p);
    for (int k = 0; k < 3; ++k) {
      if (p[k] < box[k]) box[k] = p[k];
      if (p[k] > box[k + 3]) box[k + 3] = p[k];
    }
  }
  // Without vertices the box would stay inside out; zeros make it an empty box at the origin.
  if (count == 0)
    for (int k = 0; k < 6; ++k) box[k] = 0;
}

// Each texture file is decoded once, whatever the number of materials
// naming it; each problem is said once (by entry: one per name or file, so
// a model of many materials costs no search through the warnings). A
// diffuse alpha of 0 is taken as "not set" and drawn as 1 (material_alpha.h).
void ChooseMaterials(ViewModel* m) {
  m->textureCache = std::make_unique<TextureCache>(FolderOf(m->path));
  for (XSceneImage& image : m->scene.images) m->textureCache->AddImage(image.name, std::move(image.bytes));
  m->scene.images.clear();  // decoded: the cache holds them now
  std::unordered_set<const CachedTexture*> said;
  size_t unset = 0;
  for (const XMaterial& x : m->scene.mesh.materials) {
    D3DMATERIAL8 material = x.material;
    if (MaterialAlphaUnset(material.Diffuse.a)) material.Diffuse.a = 1, ++unset;
    material.Ambient = material.Diffuse;
    m->materials.push_back(material);
    std::shared_ptr<const CachedTexture> texture = m->textureCache->Find(x.texture);
    for (std::string& warning : m->textureCache->TakeWarnings()) m->warnings.push_back(std::move(warning));
    if (texture && !texture->Usable() && said.insert(texture.get()).second) m->warnings.push_back(texture->error);
    m->textures.push_back(std::move(texture));
  }
  if (unset > 0) m->warnings.push_back(MaterialAlphaUnsetWarning(unset));
}

bool ReadScene(const std::vector<uint8_t>& bytes, const std::string& directory, XScene* scene, std::string* reason) {
  if (!LooksLikeGltf(bytes.data(), bytes.size())) return ReadXScene(bytes.data(), bytes.size(), scene, reason);
#ifdef MC_HAVE_GLTF
  return ReadGltfScene(bytes.data(), bytes.size(), directory, scene, reason);
#else
  (void)directory;
  *reason = "this meshview was built without glTF input (tinygltf was not found): it cannot open glTF files";
  return false;
#endif
}

}  // namespace

int ViewModel::FindSet(const std::string& nameOrIndex) const {
  for (size_t i = 0; i < scene.sets.size(); ++i)
    if (scene.sets[i].name == nameOrIndex && !nameOrIndex.empty()) return int(i);
  // An index is decimal digits only: no sign, no spaces.
  if (nameOrIndex.empty() || nameOrIndex.size() > 9 || nameOrIndex.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const size_t index = size_t(std::stoul(nameOrIndex));
  return index < scene.sets.size() ? int(index) : -1;
}

bool LoadViewModel(const std::string& path, ViewModel* out, std::string* reason) {
  out->path = path;
  const size_t slash = path.find_last_of('/');
  out->fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(path, &bytes, reason) != FileRead::kOk) return false;
  if (!ReadScene(bytes, FolderOf(path), &out->scene, reason)) return false;
  bytes = {};
  // What the reader accepted may still not fit beside its copies: a refusal too.
  try {
    out->warnings = out->scene.warnings;
    out->pose = std::make_unique<ScenePose>(out->scene);
    out->skin = std::make_unique<MeshSkin>(out->scene);
    out->bindVertices = out->scene.mesh.vertices;
    out->skin->BindPose(*out->pose, out->bindVertices.data(), nullptr);
    BoundingBox(out->bindVertices, out->scene.mesh.vertexCount, out->scene.mesh.stride, out->box);
    ChooseMaterials(out);
  } catch (const std::bad_alloc&) {
    *out = ViewModel{};
    *reason = "out of memory building the model's pose and skin";
    return false;
  }
  return true;
}

HRESULT CreateDeviceModel(const ViewModel& model, Direct3DDevice8* device, DeviceModel* out,
                          std::vector<std::string>* warnings) {
  {
    XMesh mesh = model.scene.mesh;  // the bind pose's vertices in the file's mesh
    mesh.vertices = model.bindVertices;
    if (const HRESULT hr = CreateDeviceMesh(mesh, device, &out->mesh); FAILED(hr)) return hr;
  }
  if (out->textures.size() == model.materials.size()) return D3D_OK;  // loaded for an earlier device
  out->textures.assign(model.materials.size(), nullptr);
  std::unordered_set<const CachedTexture*> said;
  out->alphaModes.assign(model.materials.size(), AlphaMode::kOpaque);
  for (size_t i = 0; i < model.textures.size(); ++i) {
    const CachedTexture* file = model.textures[i].get();
    if (file && file->Usable()) {  // the others were said when the model was loaded
      std::string why;
      out->textures[i] = model.textureCache->Texture(model.scene.mesh.materials[i].texture, &why);
      if (!out->textures[i] && said.insert(file).second) warnings->push_back(why);
    }
    const TextureAlpha alpha = out->textures[i] ? file->alpha : TextureAlpha::kOpaque;
    out->alphaModes[i] = MaterialAlphaMode(model.materials[i].Diffuse.a, alpha);
  }
  return D3D_OK;
}

// The skin writes straight into the vertex buffer's bytes: the device reads
// them only when the frame's draws run, after this.
void PoseModel(ViewModel& model, int set, double timeMs, DeviceModel& drawn, Direct3DDevice8* device) {
  std::vector<uint8_t>& bytes = drawn.mesh->VertexBuffer()->bytes;
  if (set < 0) {
    // The length is the buffer's, so `drawn` must have been made from this same model.
    std::memcpy(bytes.data(), model.bindVertices.data(), bytes.size());
    return;
  }
  // Evaluate has to come first: Apply reads the combined matrices it leaves in the pose.
  model.pose->Evaluate(set, timeMs);
  model.skin->Apply(*model.pose, bytes.data(), device);
}
