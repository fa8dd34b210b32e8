// peer_bench: our device against llvmpipe (OSMesa) on the same scenes, in
// one run. Prints each side's frames per second and their ratio.
//
//   peer_bench [--seconds S] [--markdown]
//   peer_bench --limits [--seconds S] [--markdown]   // pinned to 1, 2, 4, all CPUs, and busy
//
// Each side renders for about S seconds per scene (default 2), interleaved.
// llvmpipe runs with its default thread count; LP_NUM_THREADS is left alone.
// --limits adds CPU time per frame, ours on one thread and ours paced at
// 60 Hz (peer_limits.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/peer/peer_environment.h"
#include "bench/peer/peer_limits.h"
#include "bench/peer/peer_report.h"
#include "bench/peer/peer_scenes.h"
#include "bench/peer/peer_timing.h"

namespace {

constexpr int kRounds = 4;
constexpr int kLargeModelVertices = 200000;

constexpr double kPacedHz = 60.0;

struct Options {
  double seconds = 2.0;
  bool markdown = false;
  bool limits = false;  // the sweep over CPU limits, in child processes
  bool child = false;   // one run of the sweep: rows as text
};

// -1 to run; otherwise the exit status.
int ParseArguments(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--markdown") == 0) {
      o->markdown = true;
    } else if (std::strcmp(argv[i], "--limits") == 0) {
      o->limits = true;
    } else if (std::strcmp(argv[i], "--child") == 0) {
      o->child = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      char* end = nullptr;
      o->seconds = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(o->seconds > 0 && o->seconds <= 600)) {
        std::fprintf(stderr, "peer_bench: --seconds takes a number of seconds, up to 600\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: peer_bench [--limits] [--seconds S] [--markdown]\n");
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  return -1;
}

// The 200,000-vertex model: the build's copy when it has one, otherwise
// generated now into `*temporary` (which the caller removes).
std::string LargeModelDir(std::string* temporary, std::string* error) {
#ifdef MC_MODEL_200K_DIR
  if (HasModel(MC_MODEL_200K_DIR)) return MC_MODEL_200K_DIR;
#endif
#ifdef MC_MODEL_GENERATOR
  *temporary = MakeTemporaryFolder("peer_bench_model");
  if (temporary->empty()) return *error = "no temporary folder for the model", "";
  std::fprintf(stderr, "peer_bench: generating the %d-vertex model in %s\n", kLargeModelVertices, temporary->c_str());
  if (!GenerateModel(MC_MODEL_GENERATOR, *temporary, kLargeModelVertices, error)) return "";
  return *temporary;
#else
  *error = "no large model and no generator in this build";
  return "";
#endif
}

struct SceneEntry {
  std::string name;
  std::function<std::unique_ptr<PeerScene>()> make;
  std::string unavailable;  // set when the scene cannot even be made
};

// `*oursThreads` receives our device's thread count.
ReportRow RunScene(const SceneEntry& entry, const Options& o, int* oursThreads) {
  ReportRow row;
  row.scene = entry.name;
  if (!entry.unavailable.empty()) return row.error = entry.unavailable, row;
  std::fprintf(stderr, "peer_bench: %s...\n", entry.name.c_str());
  std::unique_ptr<PeerScene> scene = entry.make();
  if (!scene->Start(&row.error)) return row;
  row.detail = scene->Detail();
  *oursThreads = int(scene->OursDevice()->GetThreadCount());
  row.timing = MeasureInterleaved(scene.get(), o.seconds, kRounds, o.child);
  if (o.child) {
    Direct3DDevice8* device = scene->OursDevice();
    row.paced = MeasurePaced(scene.get(), std::min(o.seconds, 1.0), kPacedHz);
    device->SetThreadCount(1);
    row.pacedSingle = MeasurePaced(scene.get(), std::min(o.seconds, 1.0), kPacedHz);
    device->SetThreadCount(UINT(*oursThreads));
  }
  return row;
}

// `oursThreads` 0: not known (the sweep reports it per limit).
std::vector<std::string> Notes(GlReference* gl, const Options& o, int oursThreads) {
  const int threads = CountThreadsNamed("llvmpipe");
  const char* env = std::getenv("LP_NUM_THREADS");
  std::vector<std::string> notes;
  notes.push_back("machine: " + std::to_string(std::thread::hardware_concurrency()) + " logical processors");
  const char* ours = std::getenv("MC_THREADS");
  const std::string oursCount = oursThreads > 0 ? std::to_string(oursThreads) + " threads, " : std::string();
  notes.push_back("ours: the software device, " + oursCount +
                  (ours ? std::string("MC_THREADS=") + ours + " from the environment"
                        : std::string("its default: the CPUs the process may use")));
  const std::string count =
      o.limits ? std::string("its thread count for each limit (in the table)")
               : (threads >= 0 ? std::to_string(threads) : std::string("an unknown number of")) + " rasteriser threads";
  notes.push_back("peer: " + gl->Renderer() + " through OSMesa, " + count + " (" +
                  (env ? "LP_NUM_THREADS=" + std::string(env) + " from the environment" : "its default") + ")");
  notes.push_back(
      "both sides per frame: the CPU update, sending the vertices, the draws, reading the frame back "
      "as 32-bit XRGB; only ours also draws the two overlay text lines");
  char timing[160];
  std::snprintf(timing, sizeof timing, "each side about %.1f s per scene in %d interleaved slices, after a warm-up",
                o.seconds, kRounds);
  notes.push_back(timing);
  return notes;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int status = ParseArguments(argc, argv, &options); status >= 0) return status;
  GlReference gl;
  if (options.limits) {
    // The notes need a GL context for the renderer's name; the sweep's own
    // children make theirs.
    std::string glError;
    if (!gl.Init(16, 16, &glError)) return std::fprintf(stderr, "peer_bench: %s\n", glError.c_str()), 1;
    return RunLimitSweep(options.seconds, options.markdown, Notes(&gl, options, 0));
  }
  std::string error;
  if (!gl.Init(640, 480, &error)) {
    std::fprintf(stderr, "peer_bench: %s\n", error.c_str());
    return 1;
  }
  std::string temporary, largeError;
  const std::string largeDir = LargeModelDir(&temporary, &largeError);
  const std::vector<SceneEntry> scenes = {
      {"empty frame", [&] { return MakeEmptyScene(&gl); }, ""},
      {"cube_tween", [&] { return MakeCubeTweenScene(&gl); }, ""},
      {"blend_tween", [&] { return MakeBlendTweenScene(&gl); }, ""},
      {"keyframe_mesh", [&] { return MakeKeyframeScene(&gl, MC_MODEL_DIR); }, ""},
      {"keyframe_mesh, large model", [&] { return MakeKeyframeScene(&gl, largeDir); }, largeError},
  };
  std::vector<ReportRow> rows;
  int oursThreads = 0;
  for (const SceneEntry& entry : scenes) rows.push_back(RunScene(entry, options, &oursThreads));
  if (options.child)
    PrintChildRows(stdout, rows, oursThreads, CountThreadsNamed("llvmpipe"));
  else
    PrintReport(rows, Notes(&gl, options, oursThreads), options.markdown);
  if (!temporary.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(temporary, ec);
  }
  return 0;
}
