// The programs' animation numbers frame by frame, for the plots of
// docs/animation.md (scripts/animation_plots.py draws them):
//
//   animation_values tween STEP_MS FRAMES       "ms t" per frame (cube_tween, blend_tween)
//   animation_values keyframes STEP_MS FRAMES   "ms w0 w1 w2 w3" per frame (keyframe_mesh)
//
// On a clock stepped STEP_MS a frame, as `--step` runs the programs, each
// frame runs the program's own update: the tween's ping-pong rule, and
// keyframe_mesh itself (its model beside this tool) choosing and blending
// its two poses; a pose's weight is 1 - f for the lower one, f for the upper.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "keyframe_mesh/keyframe_mesh.h"
#include "platform/host/clock.h"
#include "tween/ping_pong.h"

namespace {

int Tween(int32_t step, int frames) {
  host::UseSteppedClock(0, step);
  TweenState state;
  state.LastTweenTick = GetTickCount();
  for (int i = 0; i < frames; ++i, host::AdvanceClock()) {
    AdvanceTween(&state);
    std::printf("%d %.6f\n", GetTickCount(), state.TweenValue);
  }
  return 0;
}

int Keyframes(int32_t step, int frames) {
  KeyframeMesh program(SteppedHeadless("keyframe_mesh", step));
  if (!program.Start()) {
    std::fprintf(stderr, "animation_values: keyframe_mesh: %s\n", program.FailureReason());
    return 1;
  }
  const std::vector<int>& usable = program.UsableKeyFrames();
  for (int i = 0; i < frames; ++i, host::AdvanceClock()) {
    program.UpdateKeyFrames();
    const int32_t elapsed = GetTickCount() - program.AnimationStartTick;
    const KeyFramePair pair =
        ChooseKeyFrames(elapsed, program.KeyFrames.data(), usable.data(), static_cast<int>(usable.size()));
    float weight[4] = {0, 0, 0, 0};
    weight[pair.lower] += 1.0f - pair.factor;
    weight[pair.upper] += pair.factor;
    std::printf("%d %.6f %.6f %.6f %.6f\n", GetTickCount(), weight[0], weight[1], weight[2], weight[3]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t step = argc == 4 ? std::atoi(argv[2]) : 0;
  const int frames = argc == 4 ? std::atoi(argv[3]) : 0;
  if (step < 1 || frames < 1 || (std::strcmp(argv[1], "tween") && std::strcmp(argv[1], "keyframes"))) {
    std::fprintf(stderr, "usage: animation_values tween|keyframes STEP_MS FRAMES\n");
    return 2;
  }
  return std::strcmp(argv[1], "tween") ? Keyframes(step, frames) : Tween(step, frames);
}
