#include "keyframe_mesh/model/robot_rig.h"

namespace {

struct BoneRest {
  RobotBone parent;
  Vec3 pivot;
};

// Rest pivots in model units; parents come before their children.
constexpr BoneRest kRest[kBoneCount] = {
    {kPelvis, {0, 86, 0}},            // pelvis (the root)
    {kPelvis, {0, 92, 0}},            // chest, at the waist
    {kChest, {0, 146, 0}},            // head, at the neck
    {kChest, {38, 136, 0}},           // upper arm left, at the shoulder
    {kUpperArmLeft, {38, 112, 0}},    // forearm left, at the elbow
    {kChest, {-38, 136, 0}},          // upper arm right
    {kUpperArmRight, {-38, 112, 0}},  // forearm right
    {kPelvis, {17, 80, 0}},           // thigh left, at the hip
    {kThighLeft, {17, 46, 0}},        // shin left, at the knee
    {kShinLeft, {17, 14, 0}},         // foot left, at the ankle
    {kPelvis, {-17, 80, 0}},          // thigh right
    {kThighRight, {-17, 46, 0}},      // shin right
    {kShinRight, {-17, 14, 0}},       // foot right
};

// The robot dances on the spot: hands up by its head waving out and in,
// kicking one leg out to the side and then the other.
constexpr RobotPose kPoses[3] = {
    {.armRaise = {78, 78}, .elbowBend = {100, 100}, .hipBend = {14, 14}, .kneeBend = {28, 28}},
    {.lean = 6,
     .headTilt = -10,
     .headTurn = 10,
     .armRaise = {84, 84},
     .elbowBend = {66, 66},
     .legOut = {26, 0},
     .hipBend = {6, 0},
     .kneeBend = {12, 0}},
    {.lean = -6,
     .headTilt = 10,
     .headTurn = -10,
     .armRaise = {72, 72},
     .elbowBend = {132, 132},
     .legOut = {0, 26},
     .hipBend = {0, 6},
     .kneeBend = {0, 12}},
};

float Outwards(Side side) { return side == kLeft ? 1.0f : -1.0f; }

void PoseArm(const RobotPose& pose, Side side, Mat3* upper, Mat3* fore) {
  const float out = Outwards(side);
  *upper = RotationZ(out * pose.armRaise[side]) * RotationX(pose.armForward[side]);
  *fore = RotationZ(out * pose.elbowBend[side]);
}

void PoseLeg(const RobotPose& pose, Side side, Mat3* thigh, Mat3* shin, Mat3* foot) {
  *thigh = RotationZ(Outwards(side) * pose.legOut[side]) * RotationX(pose.hipBend[side]);
  *shin = RotationX(-pose.kneeBend[side]);
  *foot = RotationX(pose.kneeBend[side] - pose.hipBend[side]);
}

}  // namespace

RobotPose RobotPoseAt(int pose) { return kPoses[(pose % 3 + 3) % 3]; }

Vec3 BonePivot(RobotBone bone) { return kRest[bone].pivot; }

std::array<RigidTransform, kBoneCount> PoseBones(const RobotPose& pose) {
  std::array<Mat3, kBoneCount> local;
  local[kChest] = RotationZ(pose.lean);
  local[kHead] = RotationZ(pose.headTilt) * RotationY(pose.headTurn);
  PoseArm(pose, kLeft, &local[kUpperArmLeft], &local[kForearmLeft]);
  PoseArm(pose, kRight, &local[kUpperArmRight], &local[kForearmRight]);
  PoseLeg(pose, kLeft, &local[kThighLeft], &local[kShinLeft], &local[kFootLeft]);
  PoseLeg(pose, kRight, &local[kThighRight], &local[kShinRight], &local[kFootRight]);
  std::array<RigidTransform, kBoneCount> world;
  for (int b = 0; b < kBoneCount; ++b) {
    const RigidTransform turn = RotationAbout(kRest[b].pivot, local[b]);
    world[b] = b == kPelvis ? turn : world[kRest[b].parent] * turn;
  }
  return world;
}
