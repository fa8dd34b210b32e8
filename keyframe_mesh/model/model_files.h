// Writing the model's files into a folder: frame0.x ... frame3.x, one per
// pose, and the texture under the name the materials give it.
//
//   std::string why;
//   if (!WriteModelFiles(model, PaintRobotTexture(), "out", &why)) report(why);
//
// Folders are created as needed; existing files are replaced.
#pragma once

#include <string>

#include "keyframe_mesh/model/keyframe_model.h"
#include "keyframe_mesh/model/rgb_image.h"

// "frame<pose>.x"
std::string PoseFileName(int pose);

bool WriteModelFiles(const KeyframeModel& model, const RgbImage& texture, const std::string& folder,
                     std::string* error);
