#include "meshview/model.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "meshconvert/gltf_read.h"  // without MC_HAVE_GLTF only its LooksLikeGltf
#include "platform/util/file_lookup.h"
#include "platform/util/file_read.h"
#include "platform/util/xfile/x_device_mesh.h"

namespace {

std::string Directory(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

void BoundingBox(const std::vector<uint8_t>& vertices, uint32_t count, uint32_t stride, float* box) {
  for (int k = 0; k < 3; ++k) box[k] = FLT_MAX, box[k + 3] = -FLT_MAX;
  for (uint32_t v = 0; v < count; ++v) {
    float p[3];
    std::memcpy(p, &vertices[size_t(v) * stride], sizeof p);
    for (int k = 0; k < 3; ++k) {
      if (p[k] < box[k]) box[k] = p[k];
      if (p[k] > box[k + 3]) box[k + 3] = p[k];
    }
  }
  if (count == 0)
    for (int k = 0; k < 6; ++k) box[k] = 0;
}

void ChooseMaterials(ViewModel* m) {
  const std::string dir = Directory(m->path);
  for (const XMaterial& x : m->scene.mesh.materials) {
    D3DMATERIAL8 material = x.material;
    material.Ambient = material.Diffuse;
    m->materials.push_back(material);
    const auto image = std::find_if(m->scene.images.begin(), m->scene.images.end(),
                                    [&](const XSceneImage& i) { return !x.texture.empty() && i.name == x.texture; });
    m->textureImages.push_back(image == m->scene.images.end() ? -1 : int32_t(image - m->scene.images.begin()));
    if (m->textureImages.back() >= 0) {
      m->textureFiles.emplace_back();
      continue;
    }
    std::string found;
    const std::string warning = "texture '" + x.texture + "' not found";
    if (!x.texture.empty() && !FindTextureFile(dir, x.texture, &found) &&
        std::find(m->warnings.begin(), m->warnings.end(), warning) == m->warnings.end())
      m->warnings.push_back(warning);
    m->textureFiles.push_back(found);
  }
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
  char* end = nullptr;
  const long index = std::strtol(nameOrIndex.c_str(), &end, 10);
  if (!nameOrIndex.empty() && *end == '\0' && index >= 0 && size_t(index) < scene.sets.size()) return int(index);
  return -1;
}

bool LoadViewModel(const std::string& path, ViewModel* out, std::string* reason) {
  out->path = path;
  const size_t slash = path.find_last_of('/');
  out->fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(path, &bytes, reason) != FileRead::kOk) return false;
  if (!ReadScene(bytes, Directory(path), &out->scene, reason)) return false;
  out->warnings = out->scene.warnings;
  out->pose = std::make_unique<ScenePose>(out->scene);
  out->skin = std::make_unique<MeshSkin>(out->scene);
  out->bindVertices = out->scene.mesh.vertices;
  out->skin->BindPose(*out->pose, out->bindVertices.data(), nullptr);
  BoundingBox(out->bindVertices, out->scene.mesh.vertexCount, out->scene.mesh.stride, out->box);
  ChooseMaterials(out);
  return true;
}

bool CreateDeviceModel(const ViewModel& model, Direct3DDevice8* device, D3DX8* d3dx, DeviceModel* out,
                       std::vector<std::string>* warnings) {
  XMesh mesh = model.scene.mesh;
  mesh.vertices = model.bindVertices;
  if (FAILED(CreateDeviceMesh(mesh, device, &out->mesh))) return false;
  if (out->textures.size() == model.materials.size()) return true;  // loaded for an earlier device
  out->textures.assign(model.materials.size(), nullptr);
  for (size_t i = 0; i < model.textureFiles.size(); ++i) {
    const std::string& file = model.textureFiles[i];
    const int32_t image = model.textureImages[i];
    HRESULT hr = D3D_OK;
    if (image >= 0) {
      const XSceneImage& embedded = model.scene.images[size_t(image)];
      hr = d3dx->CreateTextureFromFileInMemoryEx(device, embedded.bytes.data(), embedded.bytes.size(), D3DX_DEFAULT,
                                                 D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                 D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr, nullptr,
                                                 &out->textures[i]);
      if (FAILED(hr)) warnings->push_back("embedded texture " + std::to_string(image) + ": " + d3dx->LastError());
      continue;
    }
    if (file.empty()) continue;
    if (FAILED(d3dx->CreateTextureFromFileEx(device, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0,
                                             nullptr, nullptr, &out->textures[i])))
      warnings->push_back(d3dx->LastError().empty() ? file + " cannot be loaded" : d3dx->LastError());
  }
  return true;
}

// The skin writes straight into the vertex buffer's bytes: the device reads
// them only when the frame's draws run, after this.
void PoseModel(ViewModel& model, int set, double timeMs, DeviceModel& drawn, Direct3DDevice8* device) {
  std::vector<uint8_t>& bytes = drawn.mesh->VertexBuffer()->bytes;
  if (set < 0) {
    std::memcpy(bytes.data(), model.bindVertices.data(), bytes.size());
    return;
  }
  model.pose->Evaluate(set, timeMs);
  model.skin->Apply(*model.pose, bytes.data(), device);
}
