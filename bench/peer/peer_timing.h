// Timing the sides of a scene in one run, interleaved: after a short
// warm-up of each, ours, ours on one thread (when asked) and the peer take
// turns, every other round in the reverse order, for `rounds` slices until
// each has rendered for about `secondsPerSide`, so a slow drift of the
// machine (another load, the clock speed) falls on all alike. CPU time is the process's user + system time
// (getrusage) over each side's slices: every thread's, ours or the peer's.
#pragma once

#include <cstdint>

#include "bench/peer/peer_scenes.h"

struct SideTiming {
  int64_t frames = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  double FramesPerSecond() const { return seconds > 0 ? double(frames) / seconds : 0; }
  double CpuPerFrame() const { return frames > 0 ? cpuSeconds / double(frames) : 0; }
  double CpuShare() const { return seconds > 0 ? cpuSeconds / seconds : 0; }  // of one CPU
};

struct SceneTiming {
  SideTiming ours, peer;
  SideTiming oursSingle;  // ours with one thread; empty unless asked for
};

SceneTiming MeasureInterleaved(PeerScene* scene, double secondsPerSide, int rounds, bool withSingle = false);

// Ours at `hz` frames a second for about `seconds`, sleeping until each
// frame's slot is over, as a window waiting for the display does.
SideTiming MeasurePaced(PeerScene* scene, double seconds, double hz);
