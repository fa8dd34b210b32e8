// meshinfo FILE.x: prints what the .x reader makes of a file, as key: value
// lines. A file that cannot be loaded gives one line saying why (and where
// reading stopped) on standard error and exit status 1; bad usage exits 2.
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "platform/device/d3d8.h"
#include "platform/util/xfile/x_device_mesh.h"
#include "platform/util/xfile/x_file.h"
#include "platform/util/xfile/x_mesh.h"
#include "platform/util/xfile/x_scene_view.h"

namespace {

constexpr size_t kMaxFileBytes = size_t(256) << 20;

void PrintBoundingBox(const XMesh& mesh) {
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
    float p[3];
    std::memcpy(p, &mesh.vertices[size_t(v) * mesh.stride], sizeof p);
    for (int k = 0; k < 3; ++k) lo[k] = p[k] < lo[k] ? p[k] : lo[k], hi[k] = p[k] > hi[k] ? p[k] : hi[k];
  }
  std::printf("bbox: %g %g %g %g %g %g\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
}

void PrintAnimation(const XScene& scene) {
  std::printf("animation sets: %zu\n", scene.sets.size());
  for (size_t i = 0; i < scene.sets.size(); ++i) {
    const XAnimationSet& set = scene.sets[i];
    std::printf("animation %zu: name=%s keys=%u duration_ms=%g frames=%zu\n", i, set.name.c_str(), set.KeyCount(),
                double(set.LastTick()) * 1000.0 / scene.ticksPerSecond, set.animations.size());
  }
  std::printf("bones: %u\n", scene.BoneCount());
}

int Fail(const char* path, const std::string& why) {
  std::fprintf(stderr, "meshinfo: %s: %s\n", path, why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: meshinfo FILE.x\n");
    return 2;
  }
  const char* path = argv[1];
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(path, kMaxFileBytes, &bytes)) {
    case XFileStatus::kOk: break;
    case XFileStatus::kNotFound: return Fail(path, "file not found");
    case XFileStatus::kTooLarge: return Fail(path, "file too large");
    case XFileStatus::kReadError: return Fail(path, "cannot read the file");
  }
  XScene scene;
  std::string reason;
  if (!ReadXScene(bytes.data(), bytes.size(), &scene, &reason)) return Fail(path, reason);
  for (const std::string& warning : scene.warnings) std::fprintf(stderr, "meshinfo: %s: warning: %s\n", path, warning.c_str());
  const XMesh& mesh = scene.mesh;
  Ref<D3DXMesh> deviceMesh;
  Ref<Direct3DDevice8> device = CreateOffscreenDevice(1, 1);  // the mesh only needs its buffers
  if (!device || FAILED(CreateDeviceMesh(mesh, device.get(), &deviceMesh))) return Fail(path, "no device for the mesh");

  std::printf("format: %s\nfloat_bits: %d\n", XFormatName(mesh.format), mesh.floatBits);
  std::printf("vertices: %u\ntriangles: %u\n", deviceMesh->GetNumVertices(), deviceMesh->GetNumFaces());
  std::printf("fvf: 0x%X\nsubsets: %zu\nmaterials: %zu\n", unsigned(mesh.fvf), deviceMesh->Subsets().size(),
              mesh.materials.size());
  PrintBoundingBox(mesh);
  for (size_t i = 0; i < mesh.materials.size(); ++i) {
    const D3DCOLORVALUE& d = mesh.materials[i].material.Diffuse;
    std::printf("material %zu: diffuse=%g,%g,%g,%g texture=%s\n", i, d.r, d.g, d.b, d.a,
                mesh.materials[i].texture.c_str());
  }
  for (const D3DXMesh::Subset& s : deviceMesh->Subsets())
    std::printf("subset %u: triangles=%u\n", s.attribId, s.faceCount);
  PrintAnimation(scene);
  return 0;
}
