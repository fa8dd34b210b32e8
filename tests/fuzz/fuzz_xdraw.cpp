// libFuzzer target: what the .x reader accepts must go into device buffers
// and subsets cleanly and draw without a fault (subsets within the mesh,
// every face in one subset). The reader's own checks are fuzz_xparse's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/device/d3d8.h"
#include "platform/device/fvf.h"
#include "platform/util/xfile/x_device_mesh.h"
#include "platform/util/xfile/x_mesh.h"

namespace {

Direct3DDevice8* Device() {
  static Ref<Direct3DDevice8> device = CreateOffscreenDevice(1, 1);
  return device.get();
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckMesh(const XMesh& m) {
  Check(m.stride == FvfStride(m.fvf) && m.vertices.size() == size_t(m.vertexCount) * m.stride);
  Check(m.indices.size() == 3 * m.attributes.size() && !m.attributes.empty());
  for (uint32_t i : m.indices) Check(i < m.vertexCount);
  for (uint32_t a : m.attributes) Check(a < m.materials.size());
  Ref<D3DXMesh> mesh;
  Check(SUCCEEDED(CreateDeviceMesh(m, Device(), &mesh)));
  uint32_t faces = 0;
  Check(SUCCEEDED(Device()->BeginScene()));
  for (const D3DXMesh::Subset& s : mesh->Subsets()) {
    Check(s.faceStart == faces && s.faceCount > 0 && s.vertexStart + s.vertexCount <= m.vertexCount);
    faces += s.faceCount;
    Check(SUCCEEDED(mesh->DrawSubset(s.attribId)));
  }
  Device()->EndScene();
  Check(faces == m.attributes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XMesh mesh;
  std::string reason;
  if (!ReadXMesh(data, size, &mesh, &reason)) {
    Check(!reason.empty() && reason.find('\n') == std::string::npos);
    return 0;
  }
  CheckMesh(mesh);
  return 0;
}
