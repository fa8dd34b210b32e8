// Device micro-benchmarks: fill rate, triangle rate, vertex rate, the text
// overlay, the empty frame and whole keyframe_mesh frames at growing back
// buffer sizes and vertex counts. The last argument of each is the thread
// count: 1, or 0 for the device's default (one per hardware thread).
//
//   device_bench --benchmark_filter=FillRate
//
// The 200,000 and 1,000,000-vertex models are built on request (targets
// keyframe_model_200k and keyframe_model_1m); without them those cases skip.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_scene.h"
#include "platform/device/raster.h"

namespace {

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};

const char* ModelDir(int64_t model) {
  switch (model) {
    case 0: return MC_MODEL_DIR;
    case 1: return MC_MODEL_200K_DIR;
    default: return MC_MODEL_1M_DIR;
  }
}

bool Ready(benchmark::State& state, bool ok, const std::string& error) {
  if (!ok) state.SkipWithError(error.c_str());
  return ok;
}

void Rate(benchmark::State& state, const char* name, double perIteration) {
  state.counters[name] = benchmark::Counter(double(state.iterations()) * perIteration, benchmark::Counter::kIsRate);
}

// lane_use: covered pixels per shaded lane, over one more `frame` after the
// timed ones (counting walks each triangle twice).
template <class Frame>
void LaneUse(benchmark::State& state, Frame frame) {
  CountLanes(true);
  frame();
  const LaneCount c = CountedLanes();
  CountLanes(false);
  if (c.lanes) state.counters["lane_use"] = double(c.pixels) / double(c.lanes);
}

// Clear, an empty scene, present (widened into the headless window).
void BM_EmptyFrame(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  BenchDevice d(s.width, s.height, int(state.range(1)));
  if (!Ready(state, d.ok, d.error)) return;
  for (auto _ : state) d.EmptyFrame();
  Rate(state, "fps", 1);
}

// Full-screen quads at 1920 x 1080, drawn over one another; BackBuffer()
// finishes each before the next iteration. Modes (FillMode): 0 Gouraud,
// 1 textured, 2 lit, 3 blended, 4 alpha-tested, 5 specular, 6 eight
// lights, 7 Gouraud on a 32-bit back buffer.
void BM_FillRate(benchmark::State& state) {
  const FillMode mode = FillMode(state.range(0));
  BenchDevice d(1920, 1080, int(state.range(1)), mode == FillMode::kColour32);
  if (!Ready(state, d.ok, d.error)) return;
  FullScreenQuad quad(d, mode == FillMode::kColour32 ? FillMode::kGouraud : mode);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  d.device->BeginScene();
  for (auto _ : state) {
    quad.Draw();
    d.device->BackBuffer();
  }
  d.device->EndScene();
  Rate(state, "pixels", 1920.0 * 1080.0);
}

// 50,000 triangles at 640 x 480: scene 0 Gouraud, 8 pixels each; scene 1
// textured (bilinear) and lit, 2-8 pixels each, turned every way.
void BM_TriangleRate(benchmark::State& state) {
  constexpr int kTriangles = 50000;
  BenchDevice d(640, 480, int(state.range(1)));
  if (!Ready(state, d.ok, d.error)) return;
  const bool texturedLit = state.range(0) == 1;
  Confetti confetti(d, kTriangles, 4.0f, texturedLit);
  d.device->BeginScene();
  const auto frame = [&] {
    d.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    confetti.Draw();
    d.device->BackBuffer();
  };
  for (auto _ : state) frame();
  LaneUse(state, frame);
  d.device->EndScene();
  Rate(state, "triangles", kTriangles);
}

// Keyframe blend, upload, transform and lighting; the model sits behind
// the camera so no triangle reaches the raster.
void BM_VertexRate(benchmark::State& state) {
  BenchDevice d(640, 480, int(state.range(1)));
  if (!Ready(state, d.ok, d.error)) return;
  KeyframeScene scene(d, ModelDir(state.range(0)));
  if (!Ready(state, scene.ok, scene.error)) return;
  int32_t elapsed = 0;
  for (auto _ : state) scene.VertexWork(elapsed += 16);
  Rate(state, "vertices", scene.VertexCount());
}

// The two overlay lines the programs draw every frame.
void BM_TextOverlay(benchmark::State& state) {
  BenchDevice d(640, 480, 1);
  if (!Ready(state, d.ok, d.error)) return;
  d.device->BeginScene();
  for (auto _ : state) d.Overlay("1234fps", "Vertices In Model: 2982");
  d.device->EndScene();
  Rate(state, "lines", 2);
}

// Whole keyframe_mesh frames: blend, upload, draws, overlay, present.
// Arguments: back buffer size, model, threads.
void BM_KeyframeFrame(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  BenchDevice d(s.width, s.height, int(state.range(2)));
  if (!Ready(state, d.ok, d.error)) return;
  KeyframeScene scene(d, ModelDir(state.range(1)));
  if (!Ready(state, scene.ok, scene.error)) return;
  int32_t elapsed = 0;
  for (auto _ : state) scene.Frame(elapsed += 16);
  LaneUse(state, [&] { scene.Frame(elapsed += 16); });
  Rate(state, "fps", 1);
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height) + ", " + std::to_string(scene.VertexCount()) +
                 " vertices");
}

}  // namespace

BENCHMARK(BM_EmptyFrame)
    ->ArgNames({"size", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRate)
    ->ArgNames({"mode", "threads"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriangleRate)
    ->ArgNames({"scene", "threads"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VertexRate)
    ->ArgNames({"model", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextOverlay)->Unit(benchmark::kMicrosecond);
// Growth with pixels (the 2,982-vertex model at three sizes), then with
// vertices (three models at 640 x 480).
BENCHMARK(BM_KeyframeFrame)
    ->ArgNames({"size", "model", "threads"})
    ->ArgsProduct({{0, 1, 2}, {0}, {1, 0}})
    ->ArgsProduct({{0}, {1, 2}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
