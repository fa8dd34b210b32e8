// The robot's skeleton and its four keyframe poses. Each bone turns about a
// pivot given in the rest pose (standing straight, arms hanging); a pose is a
// set of joint angles, turned into one rigid transform per bone.
//
//   std::array<RigidTransform, kBoneCount> bones = PoseBones(RobotPoseAt(1));
//   Vec3 hand = ApplyPoint(bones[kForearmLeft], restHandCentre);
//
// Left is the robot's own left, +x: it faces -z, towards a viewer at -z.
#pragma once

#include <array>

#include "keyframe_mesh/model/model_math.h"

enum RobotBone {
  kPelvis,
  kChest,
  kHead,
  kUpperArmLeft,
  kForearmLeft,
  kUpperArmRight,
  kForearmRight,
  kThighLeft,
  kShinLeft,
  kFootLeft,
  kThighRight,
  kShinRight,
  kFootRight,
  kBoneCount
};

enum Side { kLeft, kRight };

// Joint angles in degrees. Per side: index kLeft or kRight, and a positive
// angle moves that side's limb outwards, forwards or bends it.
struct RobotPose {
  float lean = 0;                // chest, about z at the waist: positive towards the right
  float headTilt = 0;            // about z at the neck: positive towards the right
  float headTurn = 0;            // about y: positive turns the face towards the right
  float armRaise[2] = {0, 0};    // upper arm out to the side, from hanging
  float armForward[2] = {0, 0};  // upper arm towards the viewer
  float elbowBend[2] = {0, 0};   // forearm further in the raise direction
  float legOut[2] = {0, 0};      // thigh out to the side
  float hipBend[2] = {0, 0};     // thigh forwards
  float kneeBend[2] = {0, 0};    // shin backwards; the foot stays level
};

// Pose 0, 1, 2 of the loop; pose 3 is pose 0 again so the loop closes.
RobotPose RobotPoseAt(int pose);

// The rest-pose point every bone turns about.
Vec3 BonePivot(RobotBone bone);

// One transform per bone, taking rest-pose points to posed ones.
std::array<RigidTransform, kBoneCount> PoseBones(const RobotPose& pose);
