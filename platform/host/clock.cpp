#include "platform/host/clock.h"

#include <time.h>

#include <cmath>

namespace host {
namespace {

bool stepped = false;
uint32_t steppedNow = 0;
uint32_t steppedStep = 0;
uint32_t realOffset = 0;

// The programs' clock reads anchorTick + speed * (wall - anchorWall), or
// anchorTick while paused. The defaults make it the wall clock itself.
struct Playback {
  bool paused = false;
  double speed = 1.0;
  uint32_t anchorWall = 0;
  uint32_t anchorTick = 0;
} playback;

uint32_t MonotonicMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

uint32_t Wall() { return stepped ? steppedNow : MonotonicMilliseconds() + realOffset; }

uint32_t ProgramTick(uint32_t wall) {
  if (playback.paused) return playback.anchorTick;
  const uint32_t elapsed = wall - playback.anchorWall;  // unsigned: wraps like the counter
  if (playback.speed == 1.0) return playback.anchorTick + elapsed;
  return playback.anchorTick + static_cast<uint32_t>(std::floor(static_cast<double>(elapsed) * playback.speed));
}

// Moves the anchor to now, so that a change of state starts from the
// current reading.
void Reanchor() {
  const uint32_t wall = Wall();
  playback.anchorTick = ProgramTick(wall);
  playback.anchorWall = wall;
}

}  // namespace

void UseRealClock() {
  stepped = false;
  realOffset = 0;
  playback = Playback{};
}

void UseRealClockFrom(int32_t start) {
  stepped = false;
  realOffset = static_cast<uint32_t>(start) - MonotonicMilliseconds();
  playback = Playback{};
}

void UseSteppedClock(int32_t start, int32_t step) {
  stepped = true;
  steppedNow = static_cast<uint32_t>(start);
  steppedStep = static_cast<uint32_t>(step);
  playback = Playback{};
}

void AdvanceClock() {
  if (stepped) steppedNow += steppedStep;  // unsigned: wraps like the real counter
}

int32_t WallTick() { return static_cast<int32_t>(Wall()); }

void PauseClock(bool paused) {
  Reanchor();
  playback.paused = paused;
}

bool ClockPaused() { return playback.paused; }

void SetClockSpeed(double speed) {
  if (!(speed > 0)) return;
  Reanchor();
  playback.speed = speed;
}

double ClockSpeed() { return playback.speed; }

void SetProgramTick(int32_t tick) {
  Reanchor();
  playback.anchorTick = static_cast<uint32_t>(tick);
}

}  // namespace host

int32_t GetTickCount() { return static_cast<int32_t>(host::ProgramTick(host::Wall())); }
