// The glTF writer's top: the stages in order, then the model serialised as
// a .glb or a .gltf with its buffer beside it.
#include "meshconvert/gltf_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <sstream>

#include "meshconvert/gltf_build.h"

namespace {

bool Serialise(GltfBuild* b, std::vector<GltfFile>* files, std::string* reason);

// What the output holds at most, known from the counts alone: per vertex
// its attributes and four joints and weights, per triangle its indices, per
// key a time and a matrix key's three values, per frame its JSON.
uint64_t OutputBound(const XScene& scene) {
  uint64_t bytes = uint64_t(scene.mesh.vertexCount) * (12 + 12 + 8 + 4 + 8 + 16) +
                   uint64_t(scene.mesh.attributes.size()) * 12 + uint64_t(scene.frames.size()) * 512 + 4096;
  for (const XAnimationSet& set : scene.sets)
    for (const XAnimation& a : set.animations)
      for (const XAnimationKey& k : a.keys) bytes += uint64_t(k.times.size()) * (4 + 10 * 4);
  return bytes;
}

}  // namespace

bool WriteGltf(const XScene& scene, const GltfRequest& request, std::vector<GltfFile>* files,
               std::vector<std::string>* warnings, std::string* reason) {
  files->clear();
  // Three times: a mesh's pieces as they are made, the buffer, the file.
  if (request.budget && !request.budget->TakeArray(3, OutputBound(scene))) {
    *reason = request.budget->Refusal();
    return false;
  }
  GltfBuild b(scene, request);
  try {
    b.model.asset.version = "2.0";
    b.model.asset.generator = "meshconvert";
    AddNodes(&b);
    if (!AddMaterials(&b, reason) || !AddMeshes(&b, reason)) return false;
    AddAnimations(&b);
    if (!Serialise(&b, files, reason)) return false;
  } catch (const std::bad_alloc&) {
    *reason = "out of memory writing the glTF model";
    files->clear();
    return false;
  } catch (const std::exception& e) {  // the JSON library's, which our names should never meet
    *reason = std::string("the glTF model cannot be written: ") + e.what();
    files->clear();
    return false;
  }
  warnings->insert(warnings->end(), b.warnings.begin(), b.warnings.end());
  return true;
}

float RoughnessFromPower(float power) { return float(std::pow(2.0 / (std::max(0.0, double(power)) + 2.0), 0.25)); }

void GltfBuild::Warn(const std::string& line) {
  if (std::find(warnings.begin(), warnings.end(), line) == warnings.end()) warnings.push_back(line);
}

int GltfBuild::AddView(const void* data, size_t bytes, int target) {
  bin.resize((bin.size() + 3) & ~size_t(3), 0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = bin.size();
  view.byteLength = bytes;
  view.target = target;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bin.insert(bin.end(), p, p + bytes);
  model.bufferViews.push_back(view);
  return int(model.bufferViews.size()) - 1;
}

int GltfBuild::AddAccessor(const void* data, size_t count, int componentType, int type, int target, bool normalized,
                           const std::vector<double>* min, const std::vector<double>* max) {
  const size_t bytes = count * size_t(tinygltf::GetComponentSizeInBytes(uint32_t(componentType))) *
                       size_t(tinygltf::GetNumComponentsInType(uint32_t(type)));
  tinygltf::Accessor a;
  a.bufferView = AddView(data, bytes, target);
  a.componentType = componentType;
  a.type = type;
  a.count = count;
  a.normalized = normalized;
  if (min) a.minValues = *min;
  if (max) a.maxValues = *max;
  model.accessors.push_back(a);
  return int(model.accessors.size()) - 1;
}

namespace {

// tinygltf writes the JSON; the one buffer is set aside meanwhile (so it is
// not copied or written as base64) and described by hand.
bool ModelJson(GltfBuild* b, const std::string& binName, bool pretty, std::string* json, std::string* reason) {
  tinygltf::Buffer buffer;
  buffer.name = "";
  b->model.buffers.assign(1, buffer);
  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  if (!writer.WriteGltfSceneToStream(&b->model, out, false, false)) {
    *reason = "the glTF model cannot be written";
    return false;
  }
  nlohmann::json j = nlohmann::json::parse(out.str(), nullptr, false);
  if (j.is_discarded()) {
    *reason = "the glTF model's JSON cannot be read back";
    return false;
  }
  // tinygltf writes an object with nothing to say (a frame without a name
  // or transform) as null, which glTF does not allow.
  for (auto& [key, value] : j.items())
    if (value.is_array())
      for (auto& element : value)
        if (element.is_null()) element = nlohmann::json::object();
  if (b->bin.empty()) {
    j.erase("buffers");
  } else {
    nlohmann::json desc = {{"byteLength", b->bin.size()}};
    if (!binName.empty()) desc["uri"] = binName;
    j["buffers"] = nlohmann::json::array({desc});
  }
  *json = pretty ? j.dump(2) + "\n" : j.dump();
  return true;
}

void AppendWord(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  out->insert(out->end(), bytes, bytes + 4);
}

// The binary container: header, JSON chunk (padded with spaces), BIN chunk.
void Glb(const std::string& json, const std::vector<uint8_t>& bin, std::vector<uint8_t>* out) {
  const size_t jsonLength = (json.size() + 3) & ~size_t(3), binLength = (bin.size() + 3) & ~size_t(3);
  const size_t total = 12 + 8 + jsonLength + (bin.empty() ? 0 : 8 + binLength);
  out->reserve(total);
  AppendWord(out, 0x46546C67);  // "glTF"
  AppendWord(out, 2);
  AppendWord(out, uint32_t(total));
  AppendWord(out, uint32_t(jsonLength));
  AppendWord(out, 0x4E4F534A);  // "JSON"
  out->insert(out->end(), json.begin(), json.end());
  out->resize(20 + jsonLength, ' ');
  if (bin.empty()) return;
  AppendWord(out, uint32_t(binLength));
  AppendWord(out, 0x004E4942);  // "BIN"
  out->insert(out->end(), bin.begin(), bin.end());
  out->resize(total, 0);
}

bool Serialise(GltfBuild* b, std::vector<GltfFile>* files, std::string* reason) {
  const GltfRequest& r = b->request;
  std::string json;
  if (r.binary) {
    if (b->bin.size() > 0xFFFFFFF0u - (64u << 20)) {
      *reason = "the model is too large for a .glb file (4 GiB)";
      return false;
    }
    if (!ModelJson(b, "", false, &json, reason)) return false;
    files->push_back({r.baseName + ".glb", {}});
    Glb(json, b->bin, &files->back().bytes);
    return true;
  }
  const std::string binName = r.baseName + ".bin";
  if (!ModelJson(b, b->bin.empty() ? "" : binName, true, &json, reason)) return false;
  files->push_back({r.baseName + ".gltf", std::vector<uint8_t>(json.begin(), json.end())});
  if (!b->bin.empty()) files->push_back({binName, std::move(b->bin)});
  for (GltfFile& image : b->images) files->push_back(std::move(image));
  return true;
}

}  // namespace
