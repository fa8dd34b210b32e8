#include "bench/peer/peer_timing.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Whole frames until `seconds` have passed; the clock is read once a frame.
template <class Frame>
void RunFor(Frame frame, double seconds, SideTiming* into) {
  const Clock::time_point start = Clock::now();
  Clock::time_point now = start;
  int64_t frames = 0;
  do {
    frame();
    ++frames;
    now = Clock::now();
  } while (std::chrono::duration<double>(now - start).count() < seconds);
  into->frames += frames;
  into->seconds += std::chrono::duration<double>(now - start).count();
}

}  // namespace

SceneTiming MeasureInterleaved(PeerScene* scene, double secondsPerSide, int rounds) {
  auto ours = [scene] { scene->OursFrame(); };
  auto peer = [scene] { scene->PeerFrame(); };
  rounds = std::max(rounds, 1);
  SideTiming discard;
  const double warmUp = std::min(0.25, secondsPerSide / 4);
  RunFor(ours, warmUp, &discard);
  RunFor(peer, warmUp, &discard);
  SceneTiming timing;
  for (int r = 0; r < rounds; ++r) {
    RunFor(ours, secondsPerSide / rounds, &timing.ours);
    RunFor(peer, secondsPerSide / rounds, &timing.peer);
  }
  return timing;
}
