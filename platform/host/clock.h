// The millisecond tick counter. Real runs read the monotonic clock; a
// stepped clock returns a fixed reading until it is advanced, which makes
// every frame reproducible.
//
// Two readings: the wall clock (real or stepped), which times the frames
// themselves, and the programs' clock (GetTickCount), which is the wall clock
// under playback control: paused, run at a speed, or set to a reading. Until
// a playback call is made both read the same.
#pragma once

#include <cstdint>

namespace host {

// Each of these also resets playback control (running, speed 1).
void UseRealClock();
// The real clock, offset so that its next reading is `start`.
void UseRealClockFrom(int32_t start);
// Every reading returns `start` until AdvanceClock adds `step` to it.
void UseSteppedClock(int32_t start, int32_t step);
// Advances a stepped clock by its step (wrapping in 32 bits); no effect on the real clock.
void AdvanceClock();

// The wall clock's reading, before playback control.
int32_t WallTick();

// Playback control. Each call takes effect from the current reading on, so
// the programs' clock never jumps unless SetProgramTick makes it.
void PauseClock(bool paused);
bool ClockPaused();
// The programs' clock advances `speed` milliseconds per wall millisecond,
// rounded down from the exact product since the last change (at 1/16, steps
// of 40 ms read 2, 5, 7, 10, ...). Ignored unless speed > 0.
void SetClockSpeed(double speed);
double ClockSpeed();
// The programs' clock reads `tick` now and goes on from there.
void SetProgramTick(int32_t tick);

}  // namespace host

// The programs' clock: milliseconds as a 32-bit signed count; differences of
// readings are taken in two's-complement arithmetic.
int32_t GetTickCount();
