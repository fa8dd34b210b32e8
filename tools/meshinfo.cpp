// meshinfo FILE.x: prints what the .x reader makes of a file, as key: value
// lines. A file that cannot be loaded gives one line saying why (and where
// reading stopped) on standard error and exit status 1; bad usage exits 2.
// Names from the file are printed escaped, so a file cannot forge lines.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "platform/device/d3d8.h"
#include "platform/util/file_lookup.h"
#include "platform/util/file_read.h"
#include "platform/util/memory_budget.h"
#include "platform/util/printable.h"
#include "platform/util/xfile/x_device_mesh.h"
#include "platform/util/xfile/x_mesh.h"
#include "platform/util/xfile/x_scene_view.h"

namespace {

// The caller picks the stream: standard output when help was asked for, standard error when the
// arguments were wrong.
void PrintUsage(std::FILE* to) { std::fprintf(to, "usage: meshinfo [--help] [--] FILE.x\n"); }

// The limits are filled in from the constants the code itself uses, so the text follows them when
// they change. Shifting right by 20 turns bytes into MiB, by 30 into GiB.
void PrintHelp() {
  PrintUsage(stdout);
  std::printf(
      "\nTells whether a .x mesh file will load and how: format, vertex and triangle\n"
      "counts, vertex format, bounding box, materials (and the texture file each\n"
      "will use, looked up as the viewer does) and subsets, one key: value per\n"
      "line. Names from the file are printed with control bytes as \\xNN and\n"
      "newlines as \\n.\n\n"
      "Limits: only regular files are read, of at most %zu MiB. Everything the\n"
      "reader builds from a file is charged against a memory budget of %llu times\n"
      "the file's size (compressed files: before inflating) plus %llu MiB, and\n"
      "never more than %llu GiB; a file that needs more is refused.\n\n"
      "Exit status: 0 read, 1 refused (the reason on standard error), 2 bad usage.\n",
      kMaxInputFileBytes >> 20, static_cast<unsigned long long>(MemoryBudget::kPerFileByte),
      static_cast<unsigned long long>(MemoryBudget::kBaseBytes >> 20),
      static_cast<unsigned long long>(MemoryBudget::kCeiling >> 30));
}

// The file argument; 0 and 2 are the exit statuses of --help and bad usage.
int ParseArguments(int argc, char** argv, const char** path) {
  *path = nullptr;
  // Stays true until a "--" is met; after that an argument starting with '-' is taken as the file.
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Arguments are handled left to right and the first decisive one wins: "a.x --help" prints the
    // help and gives 0, while "--bad --help" stops at the unknown option and gives 2.
    if (options && (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"))) {
      PrintHelp();
      return 0;
    }
    // Only the first "--" is a separator; a second one is taken as a file name. A lone "-" is no
    // option either and also becomes the path.
    if (options && !std::strcmp(arg, "--")) {
      options = false;
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr, "meshinfo: unknown option '%s'; ", Printable(arg).c_str());
      PrintUsage(stderr);
      return 2;
    } else if (*path || arg[0] == '\0') {
      PrintUsage(stderr);
      return 2;
    } else {
      *path = arg;
    }
  }
  // Any negative value tells main to carry on with *path set.
  if (*path) return -1;
  PrintUsage(stderr);
  return 2;
}

// Of the positions whose coordinates are all finite (a box of the others
// would be inverted or infinite).
void PrintBoundingBox(const XMesh& mesh) {
  // Starts inside out, so the first finite position sets both corners. With x values 2 and then
  // -1, lo goes 2, -1 and hi stays at 2.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  bool any = false;
  for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
    float p[3];
    // The position is the first three floats of each vertex, whatever else the stride holds.
    // Widening v first keeps the byte offset from wrapping at 32 bits in a large mesh.
    std::memcpy(p, &mesh.vertices[size_t(v) * mesh.stride], sizeof p);
    // One bad coordinate drops the whole vertex, not just that axis.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
    any = true;
    for (int k = 0; k < 3; ++k) lo[k] = p[k] < lo[k] ? p[k] : lo[k], hi[k] = p[k] > hi[k] ? p[k] : hi[k];
  }
  // Reached for a mesh without vertices too; the corners would still hold their inverted starting
  // values.
  if (!any) {
    std::printf("bbox: no finite positions\n");
    return;
  }
  std::printf("bbox: %g %g %g %g %g %g\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
}

void PrintAnimation(const XScene& scene) {
  std::printf("animation sets: %zu\n", scene.sets.size());
  for (size_t i = 0; i < scene.sets.size(); ++i) {
    const XAnimationSet& set = scene.sets[i];
    // Ticks become milliseconds in floating point: a last tick of 2400 at 4800 ticks per second
    // prints 500.
    std::printf("animation %zu: name=%s keys=%u duration_ms=%g frames=%zu\n", i, Printable(set.name).c_str(),
                set.KeyCount(), double(set.LastTick()) * 1000.0 / scene.ticksPerSecond, set.animations.size());
  }
  std::printf("bones: %u\n", scene.BoneCount());
}

// Returns the exit status, so main can report and leave in one statement. The reason is escaped as
// well as the path, since it can quote words from the file.
int Fail(const char* path, const std::string& why) {
  std::fprintf(stderr, "meshinfo: %s: %s\n", Printable(path).c_str(), Printable(why).c_str());
  return 1;
}

// The file each texture name gives (file_lookup.h), as a line after its
// material; a name found by another than itself is said once on stderr.
void PrintTextureFile(const char* path, const std::string& directory, size_t material, const std::string& name,
                      FileFinder* finder, std::unordered_set<std::string>* said) {
  if (name.empty()) return;
  std::string found;
  TextureLookup how;
  // A missing texture is a line of the report, not a failure: the exit status stays 0.
  if (!finder->FindTextureFile(directory, name, &found, &how)) {
    std::printf("material %zu file: not found\n", material);
    return;
  }
  std::printf("material %zu file: %s\n", material, Printable(how.shown).c_str());
  // Exact finds return before the insert, so the set holds only names found under another. If two
  // materials share such a name, both get their file line but only the first gives the warning.
  if (how.exact || !said->insert(name).second) return;
  std::fprintf(stderr, "meshinfo: %s: warning: %s\n", Printable(path).c_str(),
               Printable(TextureFoundAs(name, how)).c_str());
}

// Vertex, triangle and subset counts are taken from the device mesh; format, materials and
// bounding box from the mesh as read.
void PrintMesh(const char* path, const XMesh& mesh, const D3DXMesh& deviceMesh) {
  std::printf("format: %s\nfloat_bits: %d\n", XFormatName(mesh.format), mesh.floatBits);
  std::printf("vertices: %u\ntriangles: %u\n", deviceMesh.GetNumVertices(), deviceMesh.GetNumFaces());
  std::printf("fvf: 0x%X\nsubsets: %zu\nmaterials: %zu\n", unsigned(mesh.fvf), deviceMesh.Subsets().size(),
              mesh.materials.size());
  PrintBoundingBox(mesh);
  // The finder and the set of names already warned about live across the whole loop, so repeats
  // are recognised between materials.
  FileFinder finder;
  std::unordered_set<std::string> said;
  // Textures are looked up from the mesh file's folder, not from the working directory.
  const std::string directory = FolderOf(path);
  for (size_t i = 0; i < mesh.materials.size(); ++i) {
    const D3DCOLORVALUE& d = mesh.materials[i].material.Diffuse;
    std::printf("material %zu: diffuse=%g,%g,%g,%g texture=%s\n", i, d.r, d.g, d.b, d.a,
                Printable(mesh.materials[i].texture).c_str());
    PrintTextureFile(path, directory, i, mesh.materials[i].texture, &finder, &said);
  }
  for (const D3DXMesh::Subset& s : deviceMesh.Subsets())
    std::printf("subset %u: triangles=%u\n", s.attribId, s.faceCount);
}

void PrintReport(const char* path, const XScene& scene, const D3DXMesh& deviceMesh) {
  PrintMesh(path, scene.mesh, deviceMesh);
  PrintAnimation(scene);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  // A status of 0 or more ends the program here, before any file is opened.
  if (const int status = ParseArguments(argc, argv, &path); status >= 0) return status;
  std::vector<uint8_t> bytes;
  std::string reason;
  if (ReadWholeFile(path, &bytes, &reason) != FileRead::kOk) return Fail(path, reason);
  XScene scene;
  if (!ReadXScene(bytes.data(), bytes.size(), &scene, &reason)) return Fail(path, reason);
  bytes = {};  // room for the device's copy
  // Warnings go to standard error and don't stop the run, so standard output carries only the
  // report.
  for (const std::string& warning : scene.warnings)
    std::fprintf(stderr, "meshinfo: %s: warning: %s\n", Printable(path).c_str(), Printable(warning).c_str());
  Ref<D3DXMesh> deviceMesh;
  Ref<Direct3DDevice8> device = CreateOffscreenDevice(1, 1);  // the mesh only needs its buffers
  if (!device) return Fail(path, "no device for the mesh");
  // Preset so that a thrown bad_alloc, which skips the assignment, ends up in the same branch as a
  // returned E_OUTOFMEMORY.
  HRESULT made = E_OUTOFMEMORY;
  try {
    made = CreateDeviceMesh(scene.mesh, device.get(), &deviceMesh);
  } catch (const std::bad_alloc&) {
  }
  // Must come before the FAILED test, which is true for E_OUTOFMEMORY too and would give the less
  // exact reason.
  if (made == E_OUTOFMEMORY) return Fail(path, "out of memory putting the mesh into device buffers");
  if (FAILED(made)) return Fail(path, "the device refused the mesh's buffers");
  // Printed only once every step that can fail is past, so a refused file leaves no partial report
  // on standard output.
  PrintReport(path, scene, *deviceMesh);
  return 0;
}
