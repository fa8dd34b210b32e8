// Whole frames of each program, headless on a stepped clock, and the empty
// frame (clear and present) that bounds them from below. Time is wall time;
// CPU is the whole process's (every thread of the device), so a frame that
// wakes workers shows what they cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"
#include "keyframe_mesh/keyframe_mesh.h"

namespace {

// The programs' own --headless --step 16 [--data DIR].
RunOptions Headless(const char* dataDir = "") { return SteppedHeadless("frame_bench", 16, dataDir); }

// Starts a program with `options` and times `frame(form)` per iteration.
template <class Program, class Frame>
void TimeFrames(benchmark::State& state, const RunOptions& options, Frame frame) {
  Program form(options);
  if (!form.Start()) {
    state.SkipWithError(form.FailureReason());
    return;
  }
  for (auto _ : state) frame(form);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  form.Shutdown();
}

template <class Program>
void ProgramFrame(benchmark::State& state, const char* dataDir) {
  TimeFrames<Program>(state, Headless(dataDir), [](Program& form) { form.RunIteration(); });
}

void BM_EmptyFrame(benchmark::State& state) {
  TimeFrames<CubeTween>(state, Headless(), [](CubeTween& form) {
    form.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    form.Device->BeginScene();
    form.Device->EndScene();
    form.Device->Present(nullptr, nullptr, nullptr, nullptr);
  });
}

// cube_tween's frames recorded as an animated picture: the frame and its
// encoding (GIF: dithering, the changed rectangle, LZW; WebP: libwebp's
// lossless encoder). The file is written into the temporary folder.
void RecordedFrame(benchmark::State& state, const char* file) {
  RunOptions options = Headless();
  options.outAnimation = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + file;
  TimeFrames<CubeTween>(state, options, [](CubeTween& form) { form.RunIteration(); });
  std::remove(options.outAnimation.c_str());
}

void BM_CubeTweenFrame(benchmark::State& state) { ProgramFrame<CubeTween>(state, ""); }
void BM_CubeTweenFrameIntoGif(benchmark::State& state) { RecordedFrame(state, "frame_bench.gif"); }
void BM_CubeTweenFrameIntoWebp(benchmark::State& state) { RecordedFrame(state, "frame_bench.webp"); }
void BM_BlendTweenFrame(benchmark::State& state) { ProgramFrame<BlendTween>(state, ""); }
void BM_KeyframeMeshFrame(benchmark::State& state) { ProgramFrame<KeyframeMesh>(state, MC_MODEL_DIR); }

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CubeTweenFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BlendTweenFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_KeyframeMeshFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CubeTweenFrameIntoGif)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CubeTweenFrameIntoWebp)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
