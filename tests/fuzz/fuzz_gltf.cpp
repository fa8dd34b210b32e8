// libFuzzer target: the glTF reader on arbitrary bytes (JSON or binary)
// either fails with a one-line reason or gives a scene meshview can pose and
// skin: merged vertices within their meshes' ranges, skins naming vertices
// of their mesh, every frame's parent before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "meshconvert/gltf_read.h"
#include "meshview/pose.h"
#include "meshview/skin.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XScene scene;
  std::string reason;
  if (!ReadGltfScene(data, size, "/nonexistent", &scene, &reason)) {
    Check(!reason.empty() && reason.find('\n') == std::string::npos);
    return 0;
  }
  for (size_t f = 0; f < scene.frames.size(); ++f) Check(scene.frames[f].parent < int32_t(f));
  for (const uint32_t i : scene.mesh.indices) Check(i < scene.mesh.vertexCount);
  for (const XSceneMesh& m : scene.meshes)
    for (const XSkinWeights& w : m.skins)
      for (const uint32_t v : w.vertices) Check(v < m.vertexCount);
  ScenePose pose(scene);
  MeshSkin skin(scene);
  std::vector<uint8_t> vertices = scene.mesh.vertices;
  for (int set = -1; set < int(scene.sets.size()); ++set) {
    pose.Evaluate(set, 500.0);
    skin.Apply(pose, vertices.data(), nullptr);
  }
  return 0;
}
