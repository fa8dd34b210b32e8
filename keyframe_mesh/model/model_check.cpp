/*
 * Tests a built model and gathers what is wrong as text instead of stopping at the first fault.
 * One Problems object passes through the structure, vertex, winding and stance checks, and its
 * lines are the result. The checks run even after earlier ones have failed, so each guards its own
 * array accesses against a malformed model.
 */
#include "keyframe_mesh/model/model_check.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "keyframe_mesh/model/robot_model.h"

namespace {

constexpr int kPerKind = 3;  // problems listed of each kind before the rest are counted

// Lists the first few problems of each kind and counts the rest.
class Problems {
 public:
  // The count goes on rising after lines stop being kept: ten bad normals give three detail lines
  // and a count of 10, from which Lines makes "normals: 7 more".
  void Add(const std::string& kind, const std::string& detail) {
    if (++Count(kind) <= kPerKind) lines_.push_back(kind + ": " + detail);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out = lines_;
    for (const auto& [kind, count] : counts_)
      if (count > kPerKind) out.push_back(kind + ": " + std::to_string(count - kPerKind) + " more");
    return out;
  }

 private:
  // The reference points into counts_ and lasts only until another kind is added, so the caller
  // must use it at once. A linear search is enough for a handful of kinds, and it keeps them in
  // the order first seen.
  int& Count(const std::string& kind) {
    for (auto& [name, count] : counts_)
      if (name == kind) return count;
    return counts_.emplace_back(kind, 0).second;
  }
  std::vector<std::string> lines_;
  std::vector<std::pair<std::string, int>> counts_;
};

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckStructure(const KeyframeModel& m, Problems* problems) {
  if (m.indices.size() != m.FaceCount() * 3)
    problems->Add("faces",
                  std::to_string(m.indices.size()) + " indices for " + std::to_string(m.FaceCount()) + " faces");
  for (int p = 1; p < kPoseCount; ++p)
    if (m.poses[p].size() != m.VertexCount())
      problems->Add("poses", "pose " + std::to_string(p) + " has " + std::to_string(m.poses[p].size()) +
                                 " vertices, pose 0 has " + std::to_string(m.VertexCount()));
  for (size_t i = 0; i < m.indices.size(); ++i)
    if (m.indices[i] >= m.VertexCount()) problems->Add("indices", "index " + std::to_string(i) + " out of range");
  std::vector<bool> used(m.materials.size(), false);
  for (size_t f = 0; f < m.faceMaterials.size(); ++f) {
    if (m.faceMaterials[f] < m.materials.size()) {
      used[m.faceMaterials[f]] = true;
    } else {
      problems->Add("materials", "face " + std::to_string(f) + " has no material");
    }
  }
  bool textured = false, plain = false;
  for (size_t i = 0; i < m.materials.size(); ++i) {
    (m.materials[i].texture.empty() ? plain : textured) = true;
    if (!used[i]) problems->Add("materials", m.materials[i].name + " is used by no face");
  }
  // An empty material list leaves both flags false and is reported here too.
  if (!textured || !plain) problems->Add("materials", "want at least one textured and one plain material");
}

void CheckVertices(const KeyframeModel& m, int p, Problems* problems) {
  const std::string pose = "pose " + std::to_string(p);
  for (size_t i = 0; i < m.poses[p].size(); ++i) {
    const ModelVertex& v = m.poses[p][i];
    const std::string where = pose + " vertex " + std::to_string(i);
    if (!Finite(v.position) || !Finite(v.normal)) problems->Add("values", where + " is not finite");
    // A NaN length makes this comparison false, so only the finite test above reports such a
    // normal.
    if (std::fabs(Length(v.normal) - 1) > 1e-4f) problems->Add("normals", where + " normal is not unit length");
    // Written as a negated range test so that a NaN coordinate, which fails every comparison, is
    // reported as well.
    if (!(v.u >= 0 && v.u <= 1 && v.v >= 0 && v.v <= 1)) problems->Add("uv", where + " outside [0, 1]");
  }
}

void CheckWinding(const KeyframeModel& m, int p, Problems* problems) {
  // With a wrong index count the loop could read past the end of the list; CheckStructure has
  // already reported it.
  if (m.indices.size() != m.FaceCount() * 3) return;
  for (size_t f = 0; f < m.FaceCount(); ++f) {
    bool inRange = true;
    // Tests against this pose's own size, since the poses may differ in length, and
    // FaceIsClockwise does no range check itself.
    for (int k = 0; k < 3; ++k) inRange = inRange && m.indices[f * 3 + k] < m.poses[p].size();
    if (inRange && !FaceIsClockwise(m, p, f))
      problems->Add("winding", "pose " + std::to_string(p) + " face " + std::to_string(f) + " is not clockwise");
  }
}

void CheckStance(const KeyframeModel& m, Problems* problems) {
  if (m.poses[0].empty()) return problems->Add("poses", "pose 0 has no vertices");
  float low = m.poses[0][0].position.y, high = low;
  for (const ModelVertex& v : m.poses[0]) low = std::fmin(low, v.position.y), high = std::fmax(high, v.position.y);
  // An exact comparison works because the builder subtracts the lowest y itself, which leaves
  // exactly 0 at that vertex.
  if (low != 0) problems->Add("stance", "pose 0's lowest point is at y = " + std::to_string(low));
  if (std::fabs(high - low - kModelHeight) > 0.01f * kModelHeight)
    problems->Add("stance", "pose 0 is " + std::to_string(high - low) + " tall");
}

}  // namespace

// For a = (0,0,0), b = (0,1,0), c = (1,0,0) the cross product is (0,0,-1), so the face passes when
// its normals point towards -z. The three indices must be in range for the pose.
bool FaceIsClockwise(const KeyframeModel& m, int pose, size_t face) {
  const std::vector<ModelVertex>& v = m.poses[pose];
  const ModelVertex &a = v[m.indices[face * 3]], &b = v[m.indices[face * 3 + 1]], &c = v[m.indices[face * 3 + 2]];
  // Left-handed and clockwise from the front: (b - a) x (c - a) points outwards.
  const Vec3 winding = Cross(b.position - a.position, c.position - a.position);
  // Strictly greater, so a face with no area, whose cross product is zero, counts as wrongly
  // wound.
  return Dot(winding, a.normal + b.normal + c.normal) > 0;
}

std::vector<std::string> CheckModel(const KeyframeModel& m) {
  Problems problems;
  CheckStructure(m, &problems);
  for (int p = 0; p < kPoseCount; ++p) {
    CheckVertices(m, p, &problems);
    CheckWinding(m, p, &problems);
  }
  CheckStance(m, &problems);
  const std::vector<ModelVertex>&first = m.poses[0], &last = m.poses[kPoseCount - 1];
  // Sizes are compared first so that memcmp stays inside both arrays. The comparison is bitwise,
  // which suits a last pose made as a copy of the first; a vertex is eight floats with no padding
  // to differ, but 0 and -0 would.
  if (first.size() != last.size() ||
      (!first.empty() && std::memcmp(first.data(), last.data(), first.size() * sizeof(ModelVertex)) != 0))
    problems.Add("loop", "pose 3 differs from pose 0");
  return problems.Lines();
}
