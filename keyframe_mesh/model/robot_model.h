// The model: a cartoon robot, 195 units tall (so that keyframe_mesh's camera
// sees all of it), standing on y = 0 and
// facing -z, in four poses of one mesh (pose 3 repeats pose 0). Built from
// rounded parts on a skeleton (robot_rig.h); the texture is robot_texture.h.
//
//   KeyframeModel model = BuildRobotModel(kDefaultVertexCount);
//
// The vertex count is matched as closely as the parts' tessellation allows;
// every count gives the same poses and one topology across them.
#pragma once

#include <cstdint>

#include "keyframe_mesh/model/keyframe_model.h"

constexpr uint32_t kDefaultVertexCount = 3000;
constexpr float kModelHeight = 195;  // of pose 0, from the soles to the antenna

enum RobotMaterial : uint32_t { kShellMaterial, kMetalMaterial, kAccentMaterial, kMaterialCount };

KeyframeModel BuildRobotModel(uint32_t targetVertices);
