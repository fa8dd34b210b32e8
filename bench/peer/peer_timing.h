// Timing the two sides of a scene in one run, interleaved: after a short
// warm-up of each, ours and the peer take turns for `rounds` slices until
// each has rendered for about `secondsPerSide`, so a slow drift of the
// machine (another load, the clock speed) falls on both alike.
#pragma once

#include <cstdint>

#include "bench/peer/peer_scenes.h"

struct SideTiming {
  int64_t frames = 0;
  double seconds = 0;
  double FramesPerSecond() const { return seconds > 0 ? double(frames) / seconds : 0; }
};

struct SceneTiming {
  SideTiming ours, peer;
};

SceneTiming MeasureInterleaved(PeerScene* scene, double secondsPerSide, int rounds);
