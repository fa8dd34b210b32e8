// Skinning rates: a generated model of 50,000 vertices on 40 bones (a chain
// of frames, four weights a vertex), posed and skinned each iteration as
// meshview does every frame: pose.Evaluate then MeshSkin::Apply. The
// argument is the device's thread count: 1, or 0 for one per CPU the process
// may use. Reports vertices per second; the wall and the process's CPU time
// per iteration are the benchmark's own columns.
//
//   skin_bench
//   taskset -c 0,1 skin_bench
#include <benchmark/benchmark.h>

#include <cmath>

#include "meshview/pose.h"
#include "meshview/skin.h"
#include "platform/device/d3d8.h"

namespace {

constexpr uint32_t kVertices = 50000;
constexpr int kBones = 40, kWeightsPerVertex = 4;

void Identity(double* m) {
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1 : 0;
}

// Bones in a chain along x, one unit apart; each turns about z over the set.
XScene MakeScene() {
  XScene s;
  for (int b = 0; b < kBones; ++b) {
    XFrame f;
    f.name = "bone" + std::to_string(b);
    f.parent = b - 1;
    f.transform[12] = b == 0 ? 0 : 1;
    s.frames.push_back(f);
  }
  s.mesh.fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
  s.mesh.stride = 32;
  s.mesh.vertexCount = kVertices;
  s.mesh.vertices.assign(size_t(kVertices) * 32, 0);
  XSceneMesh m;
  m.vertexCount = kVertices;
  for (uint32_t v = 0; v < kVertices; ++v) {
    m.sourcePosition.push_back(v);
    const float x = float(v % 1000) * 0.04f, y = float(v / 1000) * 0.02f;
    m.positions.insert(m.positions.end(), {x, y, 0});
    m.normals.insert(m.normals.end(), {0, 0, 1});
  }
  for (int b = 0; b < kBones; ++b) {
    XSkinWeights w;
    w.bone = s.frames[size_t(b)].name;
    w.frame = b;
    Identity(w.offset);
    w.offset[12] = -double(b);
    for (uint32_t v = 0; v < kVertices; ++v) {
      const int first = int(v % 1000) * kBones / 1000;  // the bone nearest the vertex, and the next three
      if (b >= first && b < first + kWeightsPerVertex) {
        w.vertices.push_back(v);
        w.weights.push_back(0.25f);
      }
    }
    m.skins.push_back(w);
  }
  s.meshes.push_back(m);
  XAnimationSet set;
  for (int b = 0; b < kBones; ++b) {
    XAnimation a;
    a.frame = b;
    XAnimationKey k;
    k.type = XKeyType::kRotation;
    k.times = {0, 4800};
    k.values = {1, 0, 0, 0, 0.9962f, 0, 0, -0.0872f};  // 10 degrees
    a.keys.push_back(k);
    set.animations.push_back(a);
  }
  s.sets.push_back(set);
  return s;
}

void BM_Skin(benchmark::State& state) {
  static const XScene scene = MakeScene();
  Ref<Direct3DDevice8> device = CreateOffscreenDevice(1, 1);
  if (!device || FAILED(device->SetThreadCount(UINT(state.range(0))))) {
    state.SkipWithError("no device");
    return;
  }
  ScenePose pose(scene);
  MeshSkin skin(scene);
  std::vector<uint8_t> vertices = scene.mesh.vertices;
  double t = 0;
  for (auto _ : state) {
    pose.Evaluate(0, t);
    skin.Apply(pose, vertices.data(), device.get());
    benchmark::DoNotOptimize(vertices.data());
    t += 16.7;
  }
  state.counters["threads"] = double(device->GetThreadCount());
  state.counters["vertices/s"] =
      benchmark::Counter(double(state.iterations()) * kVertices, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Skin)->Arg(1)->Arg(0)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
