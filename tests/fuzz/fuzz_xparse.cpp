// libFuzzer target: the .x reader alone (header, inflating, tree, meshes,
// merge) on arbitrary bytes must either fail with a one-line reason or give
// a mesh whose sizes, indices and attributes are all consistent. Nothing is
// drawn, so the parser gets many runs a second; fuzz_xdraw draws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/device/fvf.h"
#include "platform/util/xfile/x_mesh.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XMesh m;
  std::string reason;
  if (!ReadXMesh(data, size, &m, &reason)) {
    Check(!reason.empty() && reason.find('\n') == std::string::npos);
    return 0;
  }
  Check(m.stride == FvfStride(m.fvf) && m.vertices.size() == size_t(m.vertexCount) * m.stride);
  Check(m.indices.size() == 3 * m.attributes.size() && !m.attributes.empty());
  for (uint32_t i : m.indices) Check(i < m.vertexCount);
  for (uint32_t a : m.attributes) Check(a < m.materials.size());
  for (const std::string& w : m.warnings) Check(!w.empty() && w.find('\n') == std::string::npos);
  return 0;
}
