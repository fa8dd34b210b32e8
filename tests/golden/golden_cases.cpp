#include "tests/golden/golden_cases.h"

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"
#include "keyframe_mesh/keyframe_mesh.h"

std::vector<GoldenCase> GoldenCases() {
  return {
      {"cube_tween", [](const RunOptions& o) { return std::make_unique<CubeTween>(o); }, 40, 40, ""},
      {"blend_tween", [](const RunOptions& o) { return std::make_unique<BlendTween>(o); }, 40, 40, ""},
      {"keyframe_mesh", [](const RunOptions& o) { return std::make_unique<KeyframeMesh>(o); }, 60, 50, MC_MODEL_DIR},
  };
}
