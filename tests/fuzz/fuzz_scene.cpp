// libFuzzer target: the scene reader on arbitrary bytes either fails with a
// one-line reason or gives a scene whose indices all hold (frames' parents
// before them, meshes' vertex ranges within the merged mesh, skins and
// animations naming frames that exist or none), and which poses and skins
// at any time without a fault: bind pose, inside, before and after each set,
// at times whose tick overflows and at a time that is not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "meshview/pose.h"
#include "meshview/skin.h"
#include "platform/util/xfile/x_scene_view.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckScene(const XScene& s) {
  const int32_t frames = int32_t(s.frames.size());
  for (int32_t f = 0; f < frames; ++f) Check(s.frames[size_t(f)].parent < f && s.frames[size_t(f)].parent >= -1);
  uint32_t next = 0;
  for (const XSceneMesh& m : s.meshes) {
    Check(m.firstVertex == next && m.frame < frames && m.frame >= -1);
    next += m.vertexCount;
    Check(m.sourcePosition.size() == m.vertexCount && m.positions.size() == size_t(m.vertexCount) * 3);
    for (const XSkinWeights& w : m.skins) Check(w.frame < frames && w.vertices.size() == w.weights.size());
  }
  Check(next == s.mesh.vertexCount);
  Check(s.ticksPerSecond > 0 && std::isfinite(s.ticksPerSecond));
  for (const XAnimationSet& set : s.sets)
    for (const XAnimation& a : set.animations) {
      Check(a.frame < frames);
      for (const XAnimationKey& k : a.keys)
        Check(k.values.size() == k.times.size() * size_t(XAnimationKey::ValuesPerKey(k.type)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XScene scene;
  std::string reason;
  if (!ReadXScene(data, size, &scene, &reason)) {
    Check(!reason.empty() && reason.find('\n') == std::string::npos);
    return 0;
  }
  CheckScene(scene);
  ScenePose pose(scene);
  MeshSkin skin(scene);
  std::vector<uint8_t> vertices = scene.mesh.vertices;
  skin.BindPose(pose, vertices.data(), nullptr);
  for (int set = 0; set < int(scene.sets.size()) && set < 4; ++set) {
    const double length = pose.DurationMs(set);
    for (double t : {0.0, length / 2, -length - 1, length * 3 + 0.5, std::nan(""), 1e308, -1e308, double(INFINITY)}) {
      pose.Evaluate(set, t);
      skin.Apply(pose, vertices.data(), nullptr);
    }
  }
  Check(vertices.size() == scene.mesh.vertices.size());
  return 0;
}
