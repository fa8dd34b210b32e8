// Materials and their textures: metallic-roughness from the file's colours,
// the texture found as meshview finds it, PNG and JPEG kept as they are and
// the rest decoded and written as PNG.
#include <algorithm>
#include <cmath>
#include <map>

#include "meshconvert/gltf_build.h"
#include "platform/host/system.h"
#include "platform/util/material_alpha.h"
#include "platform/util/texture_cache.h"

namespace {

struct TextureOut {
  int texture = -1;  // -1: none could be made
  TextureAlpha alpha = TextureAlpha::kOpaque;
};

double Unit(float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; }

const char* EmbeddedMime(const std::vector<uint8_t>& bytes) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 8 && std::equal(kPng, kPng + 8, bytes.begin())) return "image/png";
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return "image/jpeg";
  return nullptr;
}

// The image into the model: in the buffer for a .glb, a file beside a .gltf.
int AddImage(GltfBuild* b, std::vector<uint8_t> bytes, const std::string& mime) {
  tinygltf::Image image;
  image.mimeType = mime;
  if (b->request.binary) {
    image.bufferView = b->AddView(bytes.data(), bytes.size());
  } else {
    image.uri =
        b->request.baseName + "_" + std::to_string(b->model.images.size()) + (mime == "image/png" ? ".png" : ".jpg");
    b->images.push_back({image.uri, std::move(bytes)});
  }
  b->model.images.push_back(image);
  tinygltf::Texture texture;
  texture.source = int(b->model.images.size()) - 1;
  texture.sampler = 0;
  b->model.textures.push_back(texture);
  return int(b->model.textures.size()) - 1;
}

// One texture as the model's texture cache decoded it (found as meshview
// finds it); a texture that cannot be used is a warning. A texture is an
// input file of its own: its pixels and the PNG made of them are charged to
// a budget for its size, as the reader's are for the model, and a texture
// beyond it refuses the conversion.
bool MakeTexture(GltfBuild* b, const std::string& name, const CachedTexture& file, TextureOut* out,
                 std::string* reason) {
  if (!file.Usable()) {
    b->Warn(file.error);
    return true;
  }
  const Image& image = file.image;
  MemoryBudget budget(MemoryBudget::LimitFor(file.bytes.size()));
  const uint64_t pixels = uint64_t(image.width) * uint64_t(image.height);
  // PNG's worst case: a filter byte a row more than the pixels, and the
  // deflate blocks' few bytes per 16 KiB.
  if (!budget.TakeArray(pixels, 4) || !budget.Take(pixels * 4 + uint64_t(image.height) + pixels / 4096 + 1024)) {
    *reason = "texture '" + name + "': " + budget.Refusal();
    return false;
  }
  out->alpha = file.alpha;
  if (const char* mime = EmbeddedMime(file.bytes)) {
    out->texture = AddImage(b, file.bytes, mime);
    return true;
  }
  std::vector<uint8_t> png;
  std::string why;
  if (!host::EncodePng(image.pixels.data(), image.width, image.height, out->alpha != TextureAlpha::kOpaque, &png,
                       &why)) {
    b->Warn("texture '" + name + "' cannot be written as PNG: " + why);
    return true;
  }
  out->texture = AddImage(b, std::move(png), "image/png");
  return true;
}

void SetColours(GltfBuild* b, const D3DMATERIAL8& m, tinygltf::Material* out) {
  float alpha = m.Diffuse.a;
  if (MaterialAlphaUnset(alpha)) alpha = 1.0f;
  out->pbrMetallicRoughness.baseColorFactor = {Unit(m.Diffuse.r), Unit(m.Diffuse.g), Unit(m.Diffuse.b), Unit(alpha)};
  out->pbrMetallicRoughness.metallicFactor = 0.0;
  out->pbrMetallicRoughness.roughnessFactor = RoughnessFromPower(std::isfinite(m.Power) ? m.Power : 0.0f);
  out->emissiveFactor = {Unit(m.Emissive.r), Unit(m.Emissive.g), Unit(m.Emissive.b)};
  const double specular[3] = {Unit(m.Specular.r), Unit(m.Specular.g), Unit(m.Specular.b)};
  if (specular[0] > 0 || specular[1] > 0 || specular[2] > 0) {
    tinygltf::Value::Array colour{tinygltf::Value(specular[0]), tinygltf::Value(specular[1]),
                                  tinygltf::Value(specular[2])};
    tinygltf::Value::Object extension;
    extension["specularColorFactor"] = tinygltf::Value(colour);
    out->extensions["KHR_materials_specular"] = tinygltf::Value(extension);
    if (b->model.extensionsUsed.empty()) b->model.extensionsUsed.push_back("KHR_materials_specular");
  }
}

}  // namespace

bool AddMaterials(GltfBuild* b, std::string* reason) {
  const XMesh& mesh = b->scene.mesh;
  tinygltf::Sampler sampler;  // the device's defaults: wrap, bilinear
  sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
  sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
  b->model.samplers.push_back(sampler);
  TextureCache::Options keep;
  keep.keepBytes = true;  // PNG and JPEG files go in as they are
  TextureCache cache(b->request.modelDirectory, keep);
  std::map<const CachedTexture*, TextureOut> byFile;
  size_t unset = 0;
  const bool texcoords = (mesh.fvf & (D3DFVF_TEX1 | D3DFVF_TEX2)) != 0;
  for (size_t i = 0; i < mesh.materials.size(); ++i) {
    const XMaterial& x = mesh.materials[i];
    tinygltf::Material material;
    material.name = "material " + std::to_string(i);
    SetColours(b, x.material, &material);
    unset += MaterialAlphaUnset(x.material.Diffuse.a);
    TextureOut texture;
    if (const std::shared_ptr<const CachedTexture> file = cache.Find(x.texture)) {
      for (const std::string& warning : cache.TakeWarnings()) b->Warn(warning);
      auto found = byFile.find(file.get());
      if (found == byFile.end()) {
        if (!MakeTexture(b, x.texture, *file, &texture, reason)) return false;
        byFile[file.get()] = texture;
      } else {
        texture = found->second;
      }
    }
    if (texture.texture >= 0 && texcoords) material.pbrMetallicRoughness.baseColorTexture.index = texture.texture;
    const bool textured = texture.texture >= 0 && texcoords;
    const AlphaMode mode = MaterialAlphaMode(x.material.Diffuse.a, textured ? texture.alpha : TextureAlpha::kOpaque);
    material.alphaMode = mode == AlphaMode::kBlend ? "BLEND" : mode == AlphaMode::kMask ? "MASK" : "OPAQUE";
    b->model.materials.push_back(material);
  }
  if (b->model.textures.empty()) b->model.samplers.clear();
  if (unset) b->Warn(MaterialAlphaUnsetWarning(unset));
  return true;
}
