// libFuzzer target: what the scene reader accepts converts to a .glb (or is
// refused by the memory budget with its one line), and the .glb reads back
// with tinygltf giving the scene's vertices, triangles, materials, nodes and
// meshes. Textures are looked up in a folder that does not exist.
#include <tiny_gltf.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "meshconvert/gltf_writer.h"
#include "platform/util/xfile/x_scene_view.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool KeepImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}

void CheckReadBack(const XScene& scene, const std::vector<uint8_t>& glb) {
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(KeepImage, nullptr);
  tinygltf::Model model;
  std::string error, warning;
  Check(loader.LoadBinaryFromMemory(&model, &error, &warning, glb.data(), unsigned(glb.size())));
  size_t vertices = 0, triangles = 0;
  for (const tinygltf::Mesh& mesh : model.meshes) {
    Check(!mesh.primitives.empty());
    vertices += model.accessors.at(size_t(mesh.primitives[0].attributes.at("POSITION"))).count;
    for (const tinygltf::Primitive& p : mesh.primitives)
      if (p.indices >= 0) triangles += model.accessors.at(size_t(p.indices)).count / 3;
  }
  Check(vertices == scene.mesh.vertexCount && triangles == scene.mesh.attributes.size());
  Check(model.materials.size() == scene.mesh.materials.size() && model.meshes.size() == scene.meshes.size());
  Check(model.nodes.size() >= scene.frames.size() && model.animations.size() <= scene.sets.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XScene scene;
  std::string reason;
  if (!ReadXScene(data, size, &scene, &reason)) return 0;
  MemoryBudget budget(MemoryBudget::LimitFor(size));
  GltfRequest request;
  request.modelDirectory = "/nonexistent-fuzz-dir";
  request.budget = &budget;
  std::vector<GltfFile> files;
  std::vector<std::string> warnings;
  if (!WriteGltf(scene, request, &files, &warnings, &reason)) {
    Check(!reason.empty() && reason.find('\n') == std::string::npos);
    return 0;
  }
  Check(files.size() == 1);
  CheckReadBack(scene, files[0].bytes);
  return 0;
}
