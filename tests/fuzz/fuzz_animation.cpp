// libFuzzer target: pose evaluation and skinning on scenes built straight
// from the fuzzer's bytes, past what the reader would let through: keys of
// any kind at any times (repeated, out of order, none at all) with any float
// values (NaN, infinities, huge), times and rates whose ticks overflow, sets of length zero, weights that sum to
// 0 or to 1000, bones that name no frame, frames that name a parent after
// them (the pose must keep to parents before children, so these are
// dropped to the top), and vertices weighted many times over (one position
// split into many vertices, named hundreds of times).
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "meshview/pose.h"
#include "meshview/skin.h"

namespace {

void MakeFrames(FuzzedDataProvider& in, XScene* s) {
  const int frames = in.ConsumeIntegralInRange(0, 12);
  for (int f = 0; f < frames; ++f) {
    XFrame frame;
    const int parent = in.ConsumeIntegralInRange(-1, 12);
    frame.parent = parent < f ? parent : -1;  // the reader only ever gives parents before children
    for (double& v : frame.transform)
      if (in.ConsumeBool()) v = double(in.ConsumeFloatingPoint<float>());
    s->frames.push_back(frame);
  }
}

void MakeMesh(FuzzedDataProvider& in, XScene* s) {
  const uint32_t vertices = in.ConsumeIntegralInRange<uint32_t>(1, 64);
  s->mesh.fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  s->mesh.stride = 24;
  s->mesh.vertexCount = vertices;
  s->mesh.vertices.assign(size_t(vertices) * 24, 0);
  XSceneMesh m;
  m.frame = in.ConsumeIntegralInRange<int32_t>(-1, int32_t(s->frames.size()) - 1);
  const bool split = in.ConsumeBool();  // most vertices made from one or two positions, which weights name many times
  m.vertexCount = vertices;
  for (uint32_t v = 0; v < vertices; ++v) {
    m.sourcePosition.push_back(in.ConsumeIntegralInRange<uint32_t>(0, split ? 1 : vertices - 1));
    for (int k = 0; k < 3; ++k) m.positions.push_back(in.ConsumeFloatingPoint<float>());
    for (int k = 0; k < 3; ++k) m.normals.push_back(in.ConsumeFloatingPoint<float>());
  }
  const int skins = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < skins; ++i) {
    XSkinWeights w;
    w.frame = in.ConsumeIntegralInRange<int32_t>(-1, int32_t(s->frames.size()) - 1);  // -1: a name that matches nothing
    const int count = in.ConsumeIntegralInRange(0, split ? 400 : 80);
    const float weight = in.PickValueInArray({0.0f, 1.0f, 1000.0f, -1.0f, NAN, in.ConsumeFloatingPoint<float>()});
    for (int k = 0; k < count; ++k) {
      w.vertices.push_back(in.ConsumeIntegralInRange<uint32_t>(0, split ? 2 : vertices + 2));  // some beyond the mesh
      w.weights.push_back(in.ConsumeBool() ? weight : in.ConsumeFloatingPoint<float>());
    }
    for (double& v : w.offset) v = in.ConsumeBool() ? double(in.ConsumeFloatingPoint<float>()) : 0.0;
    m.skins.push_back(w);
  }
  s->meshes.push_back(m);
}

void MakeSets(FuzzedDataProvider& in, XScene* s) {
  const int sets = in.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < sets; ++i) {
    XAnimationSet set;
    const int animations = in.ConsumeIntegralInRange(0, 6);
    for (int a = 0; a < animations; ++a) {
      XAnimation anim;
      anim.frame = in.ConsumeIntegralInRange<int32_t>(-1, int32_t(s->frames.size()) - 1);
      anim.closed = in.ConsumeBool();
      const int keys = in.ConsumeIntegralInRange(0, 4);
      for (int k = 0; k < keys; ++k) {
        XAnimationKey key;
        key.type = in.PickValueInArray({XKeyType::kRotation, XKeyType::kScale, XKeyType::kPosition, XKeyType::kMatrix});
        const int n = in.ConsumeIntegralInRange(0, 8);
        uint32_t t = 0;
        for (int j = 0; j < n; ++j) {
          t += in.ConsumeIntegralInRange<uint32_t>(0, in.ConsumeBool() ? 10 : 0xFFFFFFF);  // repeats allowed
          key.times.push_back(t);
          for (int v = 0; v < XAnimationKey::ValuesPerKey(key.type); ++v)
            key.values.push_back(in.ConsumeBool() ? NAN : in.ConsumeFloatingPoint<float>());
        }
        anim.keys.push_back(key);
      }
      set.animations.push_back(anim);
    }
    s->sets.push_back(set);
  }
  s->ticksPerSecond = in.PickValueInArray({4800.0, 1.0, 1e-30, 1e30, 1e308, 4.9e-324});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  XScene scene;
  MakeFrames(in, &scene);
  MakeMesh(in, &scene);
  MakeSets(in, &scene);
  ScenePose pose(scene);
  MeshSkin skin(scene);
  std::vector<uint8_t> vertices = scene.mesh.vertices;
  skin.BindPose(pose, vertices.data(), nullptr);
  for (int i = 0; i < 16 && in.remaining_bytes() > 0; ++i) {
    const int set = in.ConsumeIntegralInRange(-1, 3);
    const double t = in.ConsumeBool()   ? in.PickValueInArray({std::nan(""), 1e308, -1e308, double(INFINITY)})
                     : in.ConsumeBool() ? in.ConsumeFloatingPoint<double>()
                                        : double(in.ConsumeFloatingPoint<float>());
    pose.Evaluate(set, t);
    (void)pose.DurationMs(set);
    skin.Apply(pose, vertices.data(), nullptr);
  }
  return 0;
}
