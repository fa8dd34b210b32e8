// meshconvert: .x files out as glTF 2.0 (gltf_writer.h says what becomes what).
//   meshconvert IN.x OUT.glb | OUT.gltf
//   meshconvert --out-dir DIR FILE.x...
// Exit status: 0 converted, 1 a file refused (one line on standard error
// naming it and why), 2 bad usage.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "meshconvert/convert_file.h"
#include "platform/device/d3d8.h"
#include "platform/util/file_read.h"
#include "platform/util/memory_budget.h"
#include "platform/util/printable.h"

namespace {

// The bad-usage messages end in "; " without a line break, so the usage text carries on their
// line. Only --help sends it to standard output.
void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: meshconvert [--help] [--] IN.x OUT.glb|OUT.gltf\n"
               "       meshconvert --out-dir DIR [--] FILE.x...\n");
}

// The limits come from the constants the code enforces, shifted from bytes to MiB (>> 20) or GiB
// (>> 30). The casts make the arguments match %llu whatever integer type the constants have.
void PrintHelp() {
  PrintUsage(stdout);
  std::printf(
      "\nConverts .x mesh files to glTF 2.0: frames, meshes, materials, textures,\n"
      "skins and animation sets, as meshview shows them.\n\n"
      "  IN.x OUT.glb      one binary glTF file, the textures inside it\n"
      "  IN.x OUT.gltf     glTF JSON, with OUT.bin (the buffer) and the textures\n"
      "                    (OUT_0.png, OUT_1.jpg, ...) written beside it\n"
      "  --out-dir DIR     converts every FILE.x to DIR/FILE.glb, several at once\n"
      "                    on the rendering device's worker threads (MC_THREADS\n"
      "                    sets how many; default one per CPU)\n"
      "  -h, --help        this text\n\n"
      "Coordinates: Z is mirrored and every triangle's winding reversed, so the\n"
      "model seen in a right-handed glTF viewer is the model, not its mirror\n"
      "image. Textures are found as meshview finds them, beside the model; PNG\n"
      "and JPEG are embedded as they are, BMP and TGA as PNG. A texture that\n"
      "cannot be found is named in a warning and its material keeps its colour.\n\n"
      "Warnings (a texture missing, weights dropped, more than four bones on a\n"
      "vertex) go to standard error, each once, names from the file with control\n"
      "bytes as \\xNN. A file that cannot be read or converted gives one line\n"
      "naming it and the reason, and leaves no output behind: files are written\n"
      "under a temporary name in their folder and renamed when complete.\n\n"
      "Limits: input files of at most %zu MiB. Reading and converting a file are\n"
      "each charged against a memory budget of %llu times the file's size plus\n"
      "%llu MiB, never more than %llu GiB; a file that needs more is refused\n"
      "before its output grows.\n\n"
      "Exit status: 0 converted, 1 a file refused (the reason on standard error),\n"
      "2 bad usage.\n",
      kMaxInputFileBytes >> 20, static_cast<unsigned long long>(MemoryBudget::kPerFileByte),
      static_cast<unsigned long long>(MemoryBudget::kBaseBytes >> 20),
      static_cast<unsigned long long>(MemoryBudget::kCeiling >> 30));
}

// An empty outDir means the two-name form, where files holds the input and then the output.
// Otherwise every entry of files is an input.
struct Options {
  std::string outDir;
  std::vector<std::string> files;
};

// -1 to go on; otherwise the exit status (0 for --help, 2 for bad usage).
int ParseArguments(int argc, char** argv, Options* o) {
  // After "--" options is false, and names starting with '-' are taken as files. The local outDir
  // records that the folder was given, so a second --out-dir is refused.
  bool options = true, outDir = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Arguments are handled from left to right: help ends the run at once, but a bad argument
    // before it has already returned 2.
    if (options && (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"))) {
      PrintHelp();
      return 0;
    }
    if (options && !std::strcmp(arg, "--")) {
      options = false;
    } else if (options && !std::strcmp(arg, "--out-dir")) {
      // An empty folder is refused because main tells the two forms apart by outDir being empty.
      // The next argument is the folder whatever it looks like, even "--".
      if (i + 1 >= argc || !*argv[i + 1] || outDir) {
        std::fprintf(stderr, "meshconvert: --out-dir needs one folder; ");
        PrintUsage(stderr);
        return 2;
      }
      outDir = true;
      o->outDir = argv[++i];
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr, "meshconvert: unknown option '%s'; ", Printable(arg).c_str());
      PrintUsage(stderr);
      return 2;
    } else if (!*arg) {
      std::fprintf(stderr, "meshconvert: an empty file name; ");
      PrintUsage(stderr);
      return 2;
    } else {
      o->files.push_back(arg);
    }
  }
  // main relies on this count: it reads files[0] and files[1] without a check of its own when no
  // folder is given.
  if (outDir ? o->files.empty() : o->files.size() != 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (!outDir && !IsGltfName(o->files[1])) {
    std::fprintf(stderr, "meshconvert: '%s': the output's name must end in .glb or .gltf; ",
                 Printable(o->files[1]).c_str());
    PrintUsage(stderr);
    return 2;
  }
  return -1;
}

// One conversion and its outcome. ok, warnings and reason are filled by the job's own run and read
// only after the jobs have been run.
struct Job {
  std::string in, out;
  bool ok = false;
  std::vector<std::string> warnings;
  std::string reason;
};

// Only the last extension goes: "a/ship.v2.x" gives "ship.v2". A name whose only dot comes first,
// such as ".x", is kept whole.
std::string StemOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// DIR/NAME.glb per input; false when two inputs would write one output.
bool PlanOutDir(const Options& o, std::vector<Job>* jobs) {
  // Maps each planned output to the input that claimed it first. With DIR "out", "a/ship.x" and
  // "b/ship.x" both claim "out/ship.glb". The whole plan is made before any conversion starts, so
  // a clash leaves nothing written.
  std::map<std::string, std::string> taken;
  for (const std::string& in : o.files) {
    Job job;
    job.in = in;
    job.out = o.outDir + "/" + StemOf(in) + ".glb";
    // emplace leaves an existing entry alone, so on a clash it->second is still the earlier input,
    // for the message.
    auto [it, fresh] = taken.emplace(job.out, in);
    if (!fresh) {
      std::fprintf(stderr, "meshconvert: '%s' and '%s' would both be written to '%s'\n", Printable(it->second).c_str(),
                   Printable(in).c_str(), Printable(job.out).c_str());
      return false;
    }
    jobs->push_back(job);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int status = ParseArguments(argc, argv, &o); status >= 0) return status;
  std::vector<Job> jobs;
  if (o.outDir.empty()) {
    jobs.emplace_back();
    jobs[0].in = o.files[0], jobs[0].out = o.files[1];
  } else if (!PlanOutDir(o, &jobs))
    return 2;
  // Each call touches only its own element, and jobs must not grow from here on: the calls may run
  // at the same time and hold references into it.
  auto run = [&](UINT i) {
    Job& j = jobs[i];
    j.ok = ConvertXFile(j.in, j.out, 0, &j.warnings, &j.reason);
  };
  // The device's worker threads convert one file each; one file needs none.
  Ref<Direct3DDevice8> device = jobs.size() > 1 ? CreateOffscreenDevice(1, 1) : nullptr;
  // Without a device the same jobs run one after another on this thread, with the same results.
  // The reporting below needs every job finished by the end of this branch.
  if (device)
    device->RunJobs(UINT(jobs.size()), run);
  else
    for (UINT i = 0; i < jobs.size(); ++i) run(i);
  // Reporting waits for all the jobs, so messages come in command-line order and those of
  // different files do not mix. A refused file still has its warnings printed, and it does not
  // keep the others from being converted.
  int status = 0;
  for (const Job& j : jobs) {
    for (const std::string& w : j.warnings)
      std::fprintf(stderr, "meshconvert: %s: warning: %s\n", Printable(j.in).c_str(), Printable(w).c_str());
    if (!j.ok) {
      std::fprintf(stderr, "meshconvert: %s: %s\n", Printable(j.in).c_str(), Printable(j.reason).c_str());
      status = 1;
    }
  }
  return status;
}
