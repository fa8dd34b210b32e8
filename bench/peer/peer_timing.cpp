/*
 * Times a scene's two sides by running whole frames until a span of wall-clock time has passed,
 * adding up frames, wall time and CPU time. MeasureInterleaved alternates short slices of each
 * side, so that slow drifts in the machine's speed fall on all of them; MeasurePaced runs ours
 * alone at a fixed rate. The scene must have been started before either is called.
 */
#include "bench/peer/peer_timing.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// RUSAGE_SELF sums all threads of the process, worker threads included, but not its child
// processes.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// Whole frames until `seconds` have passed; the clock is read once a frame.
template <class Frame>
void RunFor(Frame frame, double seconds, SideTiming* into) {
  const double cpu = CpuSeconds();
  const Clock::time_point start = Clock::now();
  Clock::time_point now = start;
  int64_t frames = 0;
  do {
    frame();
    ++frames;
    now = Clock::now();
  } while (std::chrono::duration<double>(now - start).count() < seconds);
  // Added rather than assigned, so the slices of all rounds collect in one total.
  into->cpuSeconds += CpuSeconds() - cpu;
  into->frames += frames;
  into->seconds += std::chrono::duration<double>(now - start).count();
}

}  // namespace

SceneTiming MeasureInterleaved(PeerScene* scene, double secondsPerSide, int rounds, bool withSingle) {
  Direct3DDevice8* device = scene->OursDevice();
  const UINT threads = device->GetThreadCount();
  auto ours = [scene] { scene->OursFrame(); };
  auto peer = [scene] { scene->PeerFrame(); };
  rounds = std::max(rounds, 1);
  SideTiming discard;
  // A quarter of a side's time, at most 0.25 s: 0.4 s per side warms up for 0.1 s.
  const double warmUp = std::min(0.25, secondsPerSide / 4);
  RunFor(ours, warmUp, &discard);
  RunFor(peer, warmUp, &discard);
  SceneTiming timing;
  const double slice = secondsPerSide / rounds;
  auto single = [&] {
    // One thread for this slice only; the count is put back at once for the slices that follow.
    device->SetThreadCount(1);
    RunFor(ours, slice, &timing.oursSingle);
    device->SetThreadCount(threads);
  };
  // Every other round in the reverse order, so that no side always follows
  // the same one (a side after the peer finds its caches cold).
  for (int r = 0; r < rounds; ++r) {
    const bool reversed = r % 2 == 1;
    if (!reversed) RunFor(ours, slice, &timing.ours);
    if (reversed) RunFor(peer, slice, &timing.peer);
    if (withSingle) single();
    if (reversed) RunFor(ours, slice, &timing.ours);
    if (!reversed) RunFor(peer, slice, &timing.peer);
  }
  return timing;
}

SideTiming MeasurePaced(PeerScene* scene, double seconds, double hz) {
  const auto slot = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
  SideTiming timing;
  const double cpu = CpuSeconds();
  const Clock::time_point start = Clock::now();
  Clock::time_point next = start;
  do {
    scene->OursFrame();
    ++timing.frames;
    // Deadlines count from the start, not from the last wake-up, so late wake-ups do not add up.
    // After an overlong frame the deadline may have passed, and the next frame starts without
    // sleeping.
    next += slot;
    std::this_thread::sleep_until(next);
  } while (std::chrono::duration<double>(Clock::now() - start).count() < seconds);
  timing.cpuSeconds = CpuSeconds() - cpu;
  timing.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return timing;
}
