// Frames to nodes, and the handedness flip every stage shares.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "meshconvert/gltf_build.h"

namespace {

constexpr double kMirror[4] = {1, 1, -1, 1};

bool IsIdentity(const double* m) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != (i % 5 == 0 ? 1.0 : 0.0)) return false;
  return true;
}

// Names made unique in order: the second "Bone" is "Bone_2" (or the next free suffix).
std::string UniqueName(const std::string& name, std::set<std::string>* taken) {
  if (taken->insert(name).second) return name;
  for (int n = 2;; ++n) {
    std::string candidate = name + "_" + std::to_string(n);
    if (taken->insert(candidate).second) return candidate;
  }
}

void MarkAnimated(GltfBuild* b) {
  b->animated.assign(b->scene.frames.size(), 0);
  for (const XAnimationSet& set : b->scene.sets)
    for (const XAnimation& a : set.animations)
      if (a.frame >= 0 && size_t(a.frame) < b->animated.size())
        for (const XAnimationKey& k : a.keys)
          if (!k.times.empty()) b->animated[size_t(a.frame)] = 1;
}

// An animated node's rest pose as translation, rotation and scale.
void SetRestTrs(GltfBuild* b, const XFrame& frame, tinygltf::Node* node) {
  double m[16], t[3], r[4], s[3];
  MirrorMatrix(frame.transform, m);
  if (!DecomposeMatrix(m, t, r, s))
    b->Warn("frame '" + frame.name +
            "' is animated and its matrix has shear: taken as translation, rotation and scale");
  if (t[0] != 0 || t[1] != 0 || t[2] != 0) node->translation.assign(t, t + 3);
  if (r[0] != 0 || r[1] != 0 || r[2] != 0 || r[3] != 1) node->rotation.assign(r, r + 4);
  if (s[0] != 1 || s[1] != 1 || s[2] != 1) node->scale.assign(s, s + 3);
}

}  // namespace

void AddNodes(GltfBuild* b) {
  MarkAnimated(b);
  std::set<std::string> taken;
  tinygltf::Scene scene;
  for (size_t f = 0; f < b->scene.frames.size(); ++f) {
    const XFrame& frame = b->scene.frames[f];
    tinygltf::Node node;
    const std::string name = GltfName(frame.name);
    node.name = UniqueName(name, &taken);
    if (node.name != frame.name) {
      tinygltf::Value::Object extras;
      extras["name"] = tinygltf::Value(name);
      node.extras = tinygltf::Value(extras);
    }
    if (b->animated[f]) {
      SetRestTrs(b, frame, &node);
    } else {
      double m[16];
      MirrorMatrix(frame.transform, m);
      bool finite = true;
      for (double v : m) finite = finite && std::isfinite(v);
      if (!finite) b->Warn("frame '" + frame.name + "' has a matrix that is not finite: taken as the identity");
      if (finite && !IsIdentity(m)) node.matrix.assign(m, m + 16);
    }
    b->model.nodes.push_back(node);
    if (frame.parent >= 0)
      b->model.nodes[size_t(frame.parent)].children.push_back(int(f));
    else
      scene.nodes.push_back(int(f));
  }
  b->model.scenes.push_back(scene);
  b->model.defaultScene = 0;
}

void MirrorMatrix(const double* m, double* out) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = m[i * 4 + j] * kMirror[i] * kMirror[j] + 0.0;  // no -0
}

// The file's quaternion is the conjugate of the row-vector rotation's
// (pose.h), which makes (x, y, z, -w) the column-vector rotation's; the z
// mirror then negates x and y. Up to sign: (x, y, -z, w).
void MirrorQuaternion(const float* wxyz, double* xyzw) {
  double q[4] = {wxyz[1], wxyz[2], -double(wxyz[3]), wxyz[0]};
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!(length > 0) || !std::isfinite(length)) {
    xyzw[0] = xyzw[1] = xyzw[2] = 0, xyzw[3] = 1;
    return;
  }
  for (int i = 0; i < 4; ++i) xyzw[i] = q[i] / length;
}

namespace {

// The unit quaternion (x, y, z, w) of a rotation, column-vector R[r][c] = c[c][r].
void QuaternionOf(const double c[3][3], double* q) {
  const double trace = c[0][0] + c[1][1] + c[2][2];
  auto R = [&](int r, int col) { return c[col][r]; };
  if (trace > 0) {
    const double s = 0.5 / std::sqrt(trace + 1.0);
    q[3] = 0.25 / s, q[0] = (R(2, 1) - R(1, 2)) * s, q[1] = (R(0, 2) - R(2, 0)) * s, q[2] = (R(1, 0) - R(0, 1)) * s;
  } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
    const double s = 2.0 * std::sqrt(1.0 + R(0, 0) - R(1, 1) - R(2, 2));
    q[3] = (R(2, 1) - R(1, 2)) / s, q[0] = 0.25 * s, q[1] = (R(0, 1) + R(1, 0)) / s, q[2] = (R(0, 2) + R(2, 0)) / s;
  } else if (R(1, 1) > R(2, 2)) {
    const double s = 2.0 * std::sqrt(1.0 + R(1, 1) - R(0, 0) - R(2, 2));
    q[3] = (R(0, 2) - R(2, 0)) / s, q[0] = (R(0, 1) + R(1, 0)) / s, q[1] = 0.25 * s, q[2] = (R(1, 2) + R(2, 1)) / s;
  } else {
    const double s = 2.0 * std::sqrt(1.0 + R(2, 2) - R(0, 0) - R(1, 1));
    q[3] = (R(1, 0) - R(0, 1)) / s, q[0] = (R(0, 2) + R(2, 0)) / s, q[1] = (R(1, 2) + R(2, 1)) / s, q[2] = 0.25 * s;
  }
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!(length > 0) || !std::isfinite(length)) {
    q[0] = q[1] = q[2] = 0, q[3] = 1;
    return;
  }
  for (int i = 0; i < 4; ++i) q[i] /= length;
}

}  // namespace

// Columns scaled to unit length (one negated when the matrix mirrors), then
// made orthogonal; the matrix is a TRS when they already were.
bool DecomposeMatrix(const double* m, double* t, double* r, double* s) {
  double c[3][3];
  bool exact = m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
  for (int k = 0; k < 3; ++k) {
    t[k] = std::isfinite(m[12 + k]) ? m[12 + k] : 0;
    for (int j = 0; j < 3; ++j) c[k][j] = std::isfinite(m[k * 4 + j]) ? m[k * 4 + j] : (exact = false, 0.0);
    s[k] = std::sqrt(c[k][0] * c[k][0] + c[k][1] * c[k][1] + c[k][2] * c[k][2]);
  }
  const double det = c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                     c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                     c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
  if (det < 0) s[0] = -s[0];
  if (!(s[0] != 0 && s[1] != 0 && s[2] != 0)) {  // a flat matrix has no rotation to speak of
    r[0] = r[1] = r[2] = 0, r[3] = 1;
    return exact;
  }
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) c[k][j] /= s[k];
  for (int a = 0; a < 3; ++a)
    for (int b2 = a + 1; b2 < 3; ++b2)
      if (std::fabs(c[a][0] * c[b2][0] + c[a][1] * c[b2][1] + c[a][2] * c[b2][2]) > 1e-4) exact = false;
  // Gram-Schmidt, so a sheared matrix still gives a rotation.
  double len;
  for (int k = 1; k < 3; ++k) {
    for (int p = 0; p < k; ++p) {
      const double d = c[k][0] * c[p][0] + c[k][1] * c[p][1] + c[k][2] * c[p][2];
      for (int j = 0; j < 3; ++j) c[k][j] -= d * c[p][j];
    }
    len = std::sqrt(c[k][0] * c[k][0] + c[k][1] * c[k][1] + c[k][2] * c[k][2]);
    if (len > 0)
      for (int j = 0; j < 3; ++j) c[k][j] /= len;
  }
  QuaternionOf(c, r);
  return exact;
}
