// The millisecond tick counter. Real runs read the monotonic clock; a
// stepped clock returns a fixed reading until it is advanced, which makes
// every frame reproducible.
#pragma once

#include <cstdint>

namespace host {

void UseRealClock();
// The real clock, offset so that its next reading is `start`.
void UseRealClockFrom(int32_t start);
// Every reading returns `start` until AdvanceClock adds `step` to it.
void UseSteppedClock(int32_t start, int32_t step);
// Advances a stepped clock by its step (wrapping in 32 bits); no effect on the real clock.
void AdvanceClock();

}  // namespace host

// Milliseconds as a 32-bit signed count; differences of readings are taken
// in two's-complement arithmetic.
int32_t GetTickCount();
