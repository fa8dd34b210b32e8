#include "keyframe_mesh/model/robot_model.h"

#include <algorithm>
#include <cmath>

#include "keyframe_mesh/model/robot_rig.h"
#include "keyframe_mesh/model/robot_texture.h"
#include "keyframe_mesh/model/rounded_shape.h"

namespace {

enum class Band { kNone, kHead, kChest };

struct PartSpec {
  RoundedShape shape;
  Vec3 centre;          // in the rest pose; a paired part's left copy
  float roll;           // degrees about z, to lay a shape on its side
  Tessellation detail;  // at detail factor 1
  RobotBone bone;
  RobotMaterial material;
  Band band;
  bool paired;  // also mirrored to the right side
};

// Rest-pose parts in model units. The pivots they hang on are in robot_rig.cpp.
const PartSpec kParts[] = {
    // Head (the face picture), ears, antenna stick and ball, neck.
    {{{36, 22, 30}, 4.5f, 4.5f}, {0, 168, 0}, 0, {14, 32}, kHead, kShellMaterial, Band::kHead, false},
    {{{8, 4, 8}, 2, 6}, {37, 168, 0}, 90, {6, 12}, kHead, kAccentMaterial, Band::kNone, true},
    {{{2.5f, 6, 2.5f}, 2, 8}, {0, 194, 0}, 0, {4, 8}, kHead, kMetalMaterial, Band::kNone, false},
    {{{5.5f, 5.5f, 5.5f}, 2, 2}, {0, 202, 0}, 0, {6, 12}, kHead, kAccentMaterial, Band::kNone, false},
    {{{10, 5, 10}, 2, 6}, {0, 148, 0}, 0, {4, 14}, kHead, kMetalMaterial, Band::kNone, false},
    // Chest (the "HI!" picture) and pelvis.
    {{{36, 28, 25}, 4, 4}, {0, 120, 0}, 0, {14, 32}, kChest, kShellMaterial, Band::kChest, false},
    {{{28, 9, 19}, 3, 3}, {0, 87, 0}, 0, {8, 20}, kPelvis, kMetalMaterial, Band::kNone, false},
    // Shoulder, upper arm, elbow, forearm and hand.
    {{{11, 11, 11}, 2, 2}, {38, 136, 0}, 0, {8, 14}, kUpperArmLeft, kAccentMaterial, Band::kNone, true},
    {{{7.5f, 12, 7.5f}, 2, 8}, {38, 124, 0}, 0, {8, 14}, kUpperArmLeft, kMetalMaterial, Band::kNone, true},
    {{{8.5f, 8.5f, 8.5f}, 2, 2}, {38, 112, 0}, 0, {6, 12}, kForearmLeft, kMetalMaterial, Band::kNone, true},
    {{{7, 11, 7}, 2, 8}, {38, 101, 0}, 0, {8, 14}, kForearmLeft, kMetalMaterial, Band::kNone, true},
    {{{10, 10, 8}, 2.5f, 2.5f}, {38, 82, 0}, 0, {8, 16}, kForearmLeft, kAccentMaterial, Band::kNone, true},
    // Thigh, knee ring, shin and foot.
    {{{9.5f, 17, 9.5f}, 2, 8}, {17, 63, 0}, 0, {8, 14}, kThighLeft, kMetalMaterial, Band::kNone, true},
    {{{11.5f, 4.5f, 11.5f}, 2, 6}, {17, 46, 0}, 0, {5, 16}, kShinLeft, kAccentMaterial, Band::kNone, true},
    {{{8.5f, 16, 8.5f}, 2, 8}, {17, 30, 0}, 0, {8, 14}, kShinLeft, kMetalMaterial, Band::kNone, true},
    {{{13, 7, 19}, 3, 3}, {17, 7, -5}, 0, {8, 16}, kFootLeft, kAccentMaterial, Band::kNone, true},
};

RobotBone RightOf(RobotBone left) {
  switch (left) {
    case kUpperArmLeft: return kUpperArmRight;
    case kForearmLeft: return kForearmRight;
    case kThighLeft: return kThighRight;
    case kShinLeft: return kShinRight;
    case kFootLeft: return kFootRight;
    default: return left;  // parts on the middle bones mirror onto the same bone
  }
}

Tessellation Scaled(Tessellation t, double factor) {
  return {std::max(2, static_cast<int>(std::lround(t.rings * factor))),
          std::max(3, static_cast<int>(std::lround(t.segments * factor)))};
}

uint64_t VertexCountAt(double factor) {
  uint64_t count = 0;
  for (const PartSpec& part : kParts) {
    const Tessellation t = Scaled(part.detail, factor);
    count += static_cast<uint64_t>(t.rings + 1) * (t.segments + 1) * (part.paired ? 2 : 1);
  }
  return count;
}

// The detail factor whose vertex count lies nearest the target. The count
// only grows with the factor, so bisection finds the step where it crosses.
double DetailFor(uint32_t target) {
  double low = 0.01, high = 64;
  while (VertexCountAt(high) < target && high < 1e6) high *= 2;
  for (int i = 0; i < 60; ++i) {
    const double mid = (low + high) / 2;
    (VertexCountAt(mid) < target ? low : high) = mid;
  }
  const auto miss = [&](double f) { return std::llabs(static_cast<long long>(VertexCountAt(f)) - target); };
  return miss(low) < miss(high) ? low : high;
}

struct RestPart {
  std::vector<ModelVertex> vertices;  // rest pose, model space
  RobotBone bone;
};

void MapToBand(Band band, ModelVertex* v) {
  if (band == Band::kNone) return;
  v->u = FrontU(v->u);
  v->v = BandV(band == Band::kHead ? kHeadBand : kChestBand, FrontV(v->v));
}

// Appends the part's faces to the model's shared topology, numbered from `first`.
RestPart PlacePart(const PartSpec& part, double factor, bool mirrored, uint32_t first, KeyframeModel* model) {
  ShapeMesh mesh = TessellateShape(part.shape, Scaled(part.detail, factor));
  const Mat3 roll = RotationZ(part.roll);
  const Vec3 centre = {mirrored ? -part.centre.x : part.centre.x, part.centre.y, part.centre.z};
  for (ModelVertex& v : mesh.vertices) {
    v.position = Apply(roll, v.position) + centre;
    v.normal = Apply(roll, v.normal);
    MapToBand(part.band, &v);
  }
  for (uint32_t index : mesh.indices) model->indices.push_back(first + index);
  model->faceMaterials.insert(model->faceMaterials.end(), mesh.indices.size() / 3, part.material);
  return {std::move(mesh.vertices), mirrored ? RightOf(part.bone) : part.bone};
}

std::vector<ModelVertex> Posed(const std::vector<RestPart>& parts, int pose) {
  const std::array<RigidTransform, kBoneCount> bones = PoseBones(RobotPoseAt(pose));
  std::vector<ModelVertex> out;
  for (const RestPart& part : parts) {
    for (ModelVertex v : part.vertices) {
      v.position = ApplyPoint(bones[part.bone], v.position);
      v.normal = ApplyDirection(bones[part.bone], v.normal);
      out.push_back(v);
    }
  }
  return out;
}

// Poses 0 to 2 stand on y = 0, all at the scale that makes pose 0 kModelHeight tall.
void StandAndScale(KeyframeModel* model) {
  const auto [low, high] =
      std::minmax_element(model->poses[0].begin(), model->poses[0].end(),
                          [](const ModelVertex& a, const ModelVertex& b) { return a.position.y < b.position.y; });
  const float scale = kModelHeight / (high->position.y - low->position.y);
  for (int p = 0; p < kPoseCount - 1; ++p) {
    std::vector<ModelVertex>& pose = model->poses[p];
    float floor = pose[0].position.y;
    for (const ModelVertex& v : pose) floor = std::min(floor, v.position.y);
    for (ModelVertex& v : pose)
      v.position = {v.position.x * scale, (v.position.y - floor) * scale, v.position.z * scale};
  }
}

std::vector<ModelMaterial> RobotMaterials() {
  std::vector<ModelMaterial> m(kMaterialCount);
  m[kShellMaterial] = {"RobotShell", {1, 1, 1}, 8, {0.3f, 0.3f, 0.3f}, {0.25f, 0.25f, 0.25f}, kTextureName};
  m[kMetalMaterial] = {"RobotMetal", {0.42f, 0.45f, 0.5f}, 20, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, ""};
  m[kAccentMaterial] = {"RobotAccent", {0.72f, 0.22f, 0.08f}, 8, {0.3f, 0.3f, 0.3f}, {0, 0, 0}, ""};
  return m;
}

}  // namespace

KeyframeModel BuildRobotModel(uint32_t targetVertices) {
  const double factor = DetailFor(std::max<uint32_t>(targetVertices, 1));
  KeyframeModel model;
  model.materials = RobotMaterials();
  std::vector<RestPart> parts;
  uint32_t vertexCount = 0;
  for (const PartSpec& part : kParts) {
    for (bool mirrored : {false, true}) {
      if (mirrored && !part.paired) continue;
      parts.push_back(PlacePart(part, factor, mirrored, vertexCount, &model));
      vertexCount += static_cast<uint32_t>(parts.back().vertices.size());
    }
  }
  for (int p = 0; p < kPoseCount - 1; ++p) model.poses[p] = Posed(parts, p);
  StandAndScale(&model);
  model.poses[kPoseCount - 1] = model.poses[0];
  return model;
}
