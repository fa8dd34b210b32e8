// One pose of the model as a .x text file ("xof 0303txt 0032"): a single
// mesh with per-vertex normals sharing the mesh's face list, texture
// coordinates, and a material list whose materials are written in place.
//
//   std::string text = FormatXFile(model, 2);   // pose 2
//
// Numbers are printed with a fixed number of decimals, so equal poses give
// equal bytes and the output never depends on the locale.
#pragma once

#include <string>

#include "keyframe_mesh/model/keyframe_model.h"

std::string FormatXFile(const KeyframeModel& model, int pose);
