// The generator's command line:
//
//   make_keyframe_model OUTDIR [--vertices N]
//
// OUTDIR receives frame0.x ... frame3.x and the texture; --vertices asks for
// a denser (or coarser) model of about N vertices. To look at the model,
// keyframe_mesh --data OUTDIR --headless --out DIR draws it.
#pragma once

#include <cstdint>
#include <string>

#include "keyframe_mesh/model/robot_model.h"

constexpr uint32_t kMaxVertexCount = 20'000'000;

struct GeneratorOptions {
  std::string outputFolder;
  uint32_t vertices = kDefaultVertexCount;
};

// False with the reason in `error` for a missing folder, an unknown option,
// or a vertex count that is not a whole number from 1 to kMaxVertexCount.
bool ParseGeneratorOptions(int argc, const char* const* argv, GeneratorOptions* out, std::string* error);

const char* GeneratorUsage();
