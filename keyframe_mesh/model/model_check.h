// The generator's self-check: what the program needs of the four poses,
// tested on the model before anything is written.
//
//   std::vector<std::string> problems = CheckModel(model);
//   if (!problems.empty()) report(problems.front());
//
// It checks that every pose has the same vertex count (the faces are shared
// by construction, so one vertex order), that indices and material numbers
// are in range, that every face is clockwise seen from outside (the face's
// winding normal agrees with its vertices' normals, left-handed), that
// normals are unit length and texture coordinates lie in [0, 1], that pose 0
// stands on y = 0 at kModelHeight, that the materials include a textured and
// a plain one, and that pose 3 repeats pose 0 exactly.
#pragma once

#include <string>
#include <vector>

#include "keyframe_mesh/model/keyframe_model.h"

// Empty when the model is sound; otherwise one line per problem, the first
// few of each kind.
std::vector<std::string> CheckModel(const KeyframeModel& model);

// Whether face `face` of `pose` is wound clockwise as seen from outside.
bool FaceIsClockwise(const KeyframeModel& model, int pose, size_t face);
