// Loading .x files: our reader on the keyframe model's first pose at 2 k,
// 200 k and 1 M vertices, in text, binary and both compressed forms, from
// memory (the file already read). Reports the file's bytes per second and
// the peak of heap bytes held while reading (the file itself is the
// caller's), beside the bound we keep: twice the merged mesh, plus the
// inflated file for the compressed forms. Assimp's reader on the same bytes
// when it was found at configure time (load_peer_assimp.cpp).
#include <benchmark/benchmark.h>

#include "bench/load_bench.h"
#include "bench/load_files.h"
#include "platform/util/xfile/x_mesh.h"
#include "tests/support/allocation_counter.h"

namespace {

constexpr uint32_t kSizes[] = {2000, 200000, 1000000};
constexpr LoadForm kForms[] = {LoadForm::kText, LoadForm::kBinary, LoadForm::kTextZip, LoadForm::kBinaryZip};

double MergedBytes(const XMesh& m) { return double(m.vertices.size() + 4 * (m.indices.size() + m.attributes.size())); }

void BM_Load(benchmark::State& state, uint32_t vertices, LoadForm form) {
  const std::string& file = LoadFile(vertices, form);
  XMesh mesh;
  std::string reason;
  for (auto _ : state) {
    mesh = XMesh{};
    const long long before = LiveBytes();
    ResetPeakBytes();
    if (!ReadXMesh(file.data(), file.size(), &mesh, &reason)) {
      state.SkipWithError(reason.c_str());
      return;
    }
    state.counters["peak_MB"] = double(PeakBytes() - before) / 1e6;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["file_MB"] = double(file.size()) / 1e6;
  const bool zipped = form == LoadForm::kTextZip || form == LoadForm::kBinaryZip;
  state.counters["bound_MB"] = (2 * MergedBytes(mesh) + (zipped ? double(PlainSize(vertices, form)) : 0.0)) / 1e6;
  state.counters["vertices"] = mesh.vertexCount;
  state.counters["triangles"] = double(mesh.attributes.size());
}

void BM_PeerLoad(benchmark::State& state, uint32_t vertices, LoadForm form) {
  const std::string& file = LoadFile(vertices, form);
  XMesh ours;
  std::string reason;
  if (!ReadXMesh(file.data(), file.size(), &ours, &reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  PeerCounts counts;
  for (auto _ : state) {
    const long long before = LiveBytes();
    ResetPeakBytes();
    if (!PeerLoad(file, &counts, &reason)) {
      state.SkipWithError(reason.c_str());
      return;
    }
    state.counters["peak_MB"] = double(PeakBytes() - before) / 1e6;
  }
  // A sanity check that both read the same mesh: the peer keeps one mesh per
  // material, so only the triangles must agree.
  if (counts.triangles != ours.attributes.size()) {
    state.SkipWithError("the peer read a different number of triangles");
    return;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["file_MB"] = double(file.size()) / 1e6;
  state.counters["vertices"] = double(counts.vertices);
  state.counters["triangles"] = double(counts.triangles);
}

void Register() {
  for (uint32_t vertices : kSizes)
    for (LoadForm form : kForms) {
      const std::string name = std::string(LoadFormName(form)) + "/" + std::to_string(vertices);
      benchmark::RegisterBenchmark(("BM_Load/" + name).c_str(), BM_Load, vertices, form)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      if (PeerName())
        benchmark::RegisterBenchmark(("BM_PeerLoad/" + name).c_str(), BM_PeerLoad, vertices, form)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
