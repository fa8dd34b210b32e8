// The ping-pong rule of the tween factor: it moves towards 1 while rising and
// towards 0 while falling, by the elapsed seconds since the last update,
// clamps at a bound (dropping the overshoot) and turns there.
#pragma once

#include <cstdint>

#include "frame/demo_frame.h"

struct TweenState {
  float TweenValue = 0.0f;
  Boolean TweenRising = False;
  int32_t LastTweenTick = 0;
};

// Reads the tick counter twice: once for the elapsed time, once for the new
// LastTweenTick. Differences wrap in two's complement.
void AdvanceTween(TweenState* state);
