/*
 * Loads a glTF model and turns its node hierarchy and binary data into plain doubles. ReadGltf
 * fills the model; the other public functions only read it, so they can run in any order
 * afterwards. GlobalMatrices builds each node's matrix with NodeLocal and combines it with its
 * parent's through Multiply. AccessorValues works apart from the nodes, going from accessor to
 * buffer view to buffer.
 */
#include "tests/convert/gltf_readback.h"

#include <cmath>
#include <cstring>

namespace {

// Reports success without touching the image, so pixel data cannot make a load fail.
bool KeepImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}

void Multiply(const double* a, const double* b, double* out) {  // out = a * b, column-major
  // The product is built in a temporary because out may be one of the inputs: GlobalMatrices
  // passes the same matrix as b and out.
  double r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  std::memcpy(out, r, sizeof r);
}

}  // namespace

bool ReadGltf(const std::string& path, tinygltf::Model* model, std::string* error) {
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(KeepImage, nullptr);
  std::string warn;
  // The size test keeps the subtraction from wrapping on short paths. The match is case-sensitive,
  // so "a.GLB" is loaded as text.
  const bool binary = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
  return binary ? loader.LoadBinaryFromFile(model, error, &warn, path)
                : loader.LoadASCIIFromFile(model, error, &warn, path);
}

std::vector<double> NodeLocal(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) return node.matrix;
  std::vector<double> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::vector<double> t = node.translation.size() == 3 ? node.translation : std::vector<double>{0, 0, 0};
  const std::vector<double> q = node.rotation.size() == 4 ? node.rotation : std::vector<double>{0, 0, 0, 1};
  const std::vector<double> s = node.scale.size() == 3 ? node.scale : std::vector<double>{1, 1, 1};
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  // Each source line is one column of the rotation; the quaternion must have unit length. For a
  // quarter turn about z, z * z = z * w = 0.5, so the first column is (0, 1, 0): x turns to y.
  const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                       2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                       2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
  // Scaling whole columns applies the scale before the rotation.
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) m[size_t(c * 4 + row)] = r[c * 3 + row] * s[size_t(c)];
  for (int k = 0; k < 3; ++k) m[size_t(12 + k)] = t[size_t(k)];
  return m;
}

std::vector<std::vector<double>> GlobalMatrices(const tinygltf::Model& model) {
  std::vector<std::vector<double>> global(model.nodes.size());
  std::vector<int> parent(model.nodes.size(), -1);
  for (size_t n = 0; n < model.nodes.size(); ++n)
    for (int c : model.nodes[n].children) parent[size_t(c)] = int(n);
  // Parents first: resolve each node's chain on demand.
  std::vector<char> done(model.nodes.size(), 0);
  for (size_t n = 0; n < model.nodes.size(); ++n) {
    std::vector<int> chain;
    // The climb ends at a root or at an ancestor already resolved, so no node is computed twice.
    for (int at = int(n); at >= 0 && !done[size_t(at)]; at = parent[size_t(at)]) chain.push_back(at);
    for (size_t i = chain.size(); i-- > 0;) {
      const int at = chain[i];
      global[size_t(at)] = NodeLocal(model.nodes[size_t(at)]);
      // The parent is final here: it was either resolved just before in this chain or is what
      // stopped the climb.
      if (parent[size_t(at)] >= 0)
        Multiply(global[size_t(parent[size_t(at)])].data(), global[size_t(at)].data(), global[size_t(at)].data());
      done[size_t(at)] = 1;
    }
  }
  return global;
}

std::vector<double> AccessorValues(const tinygltf::Model& model, int index) {
  const tinygltf::Accessor& a = model.accessors[size_t(index)];
  const tinygltf::BufferView& v = model.bufferViews[size_t(a.bufferView)];
  const unsigned char* p = model.buffers[size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
  const int width = tinygltf::GetNumComponentsInType(uint32_t(a.type));
  const int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
  std::vector<double> out;
  for (size_t i = 0; i < a.count * size_t(width); ++i, p += size) {
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // Copied bytewise, since the buffer position need not be aligned for a float.
        std::memcpy(&f, p, 4);
        out.push_back(f);
        break;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out.push_back(a.normalized ? *p / 255.0 : *p); break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t s;
        std::memcpy(&s, p, 2);
        out.push_back(a.normalized ? s / 65535.0 : s);
        break;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        out.push_back(u);
        break;
      }
      // NaN keeps the element count right and compares unequal to any expected value.
      default: out.push_back(NAN);
    }
  }
  return out;
}
