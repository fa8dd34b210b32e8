// Converting the keyframe model's first pose at 200,000 vertices (text)
// to glTF: the whole of meshconvert's work on one file (read, parse, build,
// write the .glb under a temporary name and rename it), and its two halves
// from memory: the reader's scene, and the writer's .glb bytes.
//   taskset -c 0 build/bench/convert_bench     (one core: the goal is < 1 s)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "meshconvert/convert_file.h"
#include "meshconvert/gltf_writer.h"
#include "platform/util/file_read.h"
#include "platform/util/xfile/x_scene_view.h"

namespace {

const std::string kInput = std::string(MC_MODEL_200K_DIR) + "/frame0.x";

void BM_ConvertFile(benchmark::State& state) {
  const std::string out = std::string(MC_MODEL_200K_DIR) + "/bench_frame0.glb";
  std::vector<std::string> warnings;
  std::string reason;
  for (auto _ : state) {
    warnings.clear();
    if (!ConvertXFile(kInput, out, 0, &warnings, &reason)) {
      state.SkipWithError(reason.c_str());
      return;
    }
  }
  std::remove(out.c_str());
}

void BM_ReadScene(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (ReadWholeFile(kInput, &bytes, &reason) != FileRead::kOk) {
    state.SkipWithError(reason.c_str());
    return;
  }
  for (auto _ : state) {
    XScene scene;
    if (!ReadXScene(bytes.data(), bytes.size(), &scene, &reason)) {
      state.SkipWithError(reason.c_str());
      return;
    }
    state.counters["vertices"] = scene.mesh.vertexCount;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_WriteGlb(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  std::string reason;
  XScene scene;
  if (ReadWholeFile(kInput, &bytes, &reason) != FileRead::kOk ||
      !ReadXScene(bytes.data(), bytes.size(), &scene, &reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  GltfRequest request;
  request.modelDirectory = MC_MODEL_200K_DIR;
  std::vector<GltfFile> files;
  std::vector<std::string> warnings;
  for (auto _ : state) {
    if (!WriteGltf(scene, request, &files, &warnings, &reason)) {
      state.SkipWithError(reason.c_str());
      return;
    }
    state.counters["glb_MB"] = double(files[0].bytes.size()) / 1e6;
  }
}

BENCHMARK(BM_ConvertFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadScene)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_WriteGlb)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
