/*
 * Lists the runs that the golden tests replay, each with a factory that builds the program from
 * the case's options. A name serves as the test's name and as the stem of its picture files, so
 * changing one means new goldens.
 */
#include "tests/golden/golden_cases.h"

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"
#include "keyframe_mesh/keyframe_mesh.h"

std::vector<GoldenCase> GoldenCases() {
  using K = host::Key;
  // Rows that stop at the data folder get no keys and the default overlay area. The control rows
  // give exactly one key per frame, 11 and 6.
  return {
      {"cube_tween", [](const RunOptions& o) { return std::make_unique<CubeTween>(o); }, 40, 40, ""},
      {"blend_tween", [](const RunOptions& o) { return std::make_unique<BlendTween>(o); }, 40, 40, ""},
      {"keyframe_mesh", [](const RunOptions& o) { return std::make_unique<KeyframeMesh>(o); }, 60, 50, MC_MODEL_DIR},
      // Paused from frame 2 (3 the same), two steps on and one back (6 as 4),
      // wireframe, the help, running again, at half speed.
      {"cube_tween_controls",
       [](const RunOptions& o) { return std::make_unique<CubeTween>(o); },
       11,
       40,
       "",
       {K::None, K::None, K::Space, K::None, K::Right, K::Right, K::Left, K::W, K::H, K::Space, K::Down},
       kControlsOverlayArea},
      {"keyframe_mesh_controls",
       [](const RunOptions& o) { return std::make_unique<KeyframeMesh>(o); },
       6,
       50,
       MC_MODEL_DIR,
       {K::None, K::W, K::Space, K::Right, K::Left, K::H},
       kControlsOverlayArea},
  };
}
