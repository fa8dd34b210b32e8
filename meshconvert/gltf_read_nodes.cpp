// Nodes to frames: the default scene's nodes walked depth first, so parents
// come before their children (and the writer's nodes, made in frame order,
// come back as the same frames); each node's matrix or translation,
// rotation and scale as its frame's transform, mirrored back.
#include <cmath>
#include <cstring>
#include <utility>

#include "meshconvert/gltf_read_steps.h"
#include "platform/util/xfile/x_matrix.h"

namespace {

// glTF's T * R * S (column vectors), column-major.
void ComposeTrs(const tinygltf::Node& n, double* m) {
  double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
  if (n.translation.size() == 3) std::memcpy(t, n.translation.data(), sizeof t);
  if (n.rotation.size() == 4) std::memcpy(q, n.rotation.data(), sizeof q);
  if (n.scale.size() == 3) std::memcpy(s, n.scale.data(), sizeof s);
  const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (len > 0 && std::isfinite(len))
    for (double& v : q) v /= len;
  else
    q[0] = q[1] = q[2] = 0, q[3] = 1;
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double rot[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) m[col * 4 + row] = rot[row][col] * s[col];
    m[col * 4 + 3] = 0;
  }
  for (int row = 0; row < 3; ++row) m[12 + row] = t[row];
  m[15] = 1;
}

// The writer keeps a frame's own name in extras where it made it unique.
std::string FrameName(const tinygltf::Node& n) {
  if (n.extras.IsObject() && n.extras.Has("name") && n.extras.Get("name").IsString())
    return n.extras.Get("name").Get<std::string>();
  return n.name;
}

bool CheckChildren(GltfRead& r) {
  const size_t nodes = r.model.nodes.size();
  for (size_t i = 0; i < nodes; ++i)
    for (const int c : r.model.nodes[i].children)
      if (c < 0 || size_t(c) >= nodes)
        return r.Fail("node " + std::to_string(i) + " names child " + std::to_string(c) + ", which the file lacks");
  return true;
}

// The default scene's nodes, or with no scene every node that is no child.
bool Roots(GltfRead& r, std::vector<int>* roots) {
  const tinygltf::Model& m = r.model;
  if (!m.scenes.empty()) {
    const size_t s = m.defaultScene >= 0 && size_t(m.defaultScene) < m.scenes.size() ? size_t(m.defaultScene) : 0;
    *roots = m.scenes[s].nodes;
    for (const int n : *roots)
      if (n < 0 || size_t(n) >= m.nodes.size())
        return r.Fail("the scene names node " + std::to_string(n) + ", which the file lacks");
    return true;
  }
  std::vector<uint8_t> child(m.nodes.size(), 0);
  for (const tinygltf::Node& n : m.nodes)
    for (const int c : n.children) child[size_t(c)] = 1;
  for (size_t i = 0; i < m.nodes.size(); ++i)
    if (!child[i]) roots->push_back(int(i));
  return true;
}

}  // namespace

void MirrorBack(const double* m, double* out) {
  static constexpr double kMirror[4] = {1, 1, -1, 1};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = m[i * 4 + j] * kMirror[i] * kMirror[j];
}

bool ReadGltfNodes(GltfRead& r) {
  const tinygltf::Model& m = r.model;
  std::vector<int> roots;
  if (!CheckChildren(r) || !Roots(r, &roots)) return false;
  if (!r.budget.TakeArray(m.nodes.size(), sizeof(XFrame) + 3 * sizeof(int32_t) + 16 * sizeof(double)))
    return r.OutOfBudget();
  r.frameOf.assign(m.nodes.size(), -1);
  std::vector<std::pair<int, int32_t>> stack;  // node, parent frame; no recursion for deep hierarchies
  for (size_t i = roots.size(); i-- > 0;) stack.emplace_back(roots[i], -1);
  while (!stack.empty()) {
    const auto [node, parent] = stack.back();
    stack.pop_back();
    if (r.frameOf[size_t(node)] >= 0)
      return r.Fail("node " + std::to_string(node) + " is reached twice (two parents, or a cycle)");
    const tinygltf::Node& n = m.nodes[size_t(node)];
    r.frameOf[size_t(node)] = int32_t(r.scene->frames.size());
    r.nodeOf.push_back(node);
    XFrame frame;
    frame.name = FrameName(n);
    frame.parent = parent;
    double g[16];
    if (n.matrix.size() == 16)
      std::memcpy(g, n.matrix.data(), sizeof g);
    else
      ComposeTrs(n, g);
    MirrorBack(g, frame.transform);
    r.scene->frames.push_back(std::move(frame));
    for (size_t i = n.children.size(); i-- > 0;) stack.emplace_back(n.children[i], r.frameOf[size_t(node)]);
  }
  const size_t frames = r.scene->frames.size();
  r.combined.resize(frames * 16);
  for (size_t f = 0; f < frames; ++f) {
    const XFrame& frame = r.scene->frames[f];
    if (frame.parent < 0)
      std::memcpy(&r.combined[f * 16], frame.transform, 16 * sizeof(double));
    else
      MultiplyMatrices(frame.transform, &r.combined[size_t(frame.parent) * 16], &r.combined[f * 16]);
  }
  return true;
}
