// The tick counter: stepped readings, 32-bit wrap, and the real clock.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "platform/host/clock.h"

namespace {

// Elapsed time as the programs take it: a two's-complement difference.
int32_t Elapsed(int32_t from, int32_t to) {
  return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

TEST(SteppedClock, HoldsItsReadingUntilAdvanced) {
  host::UseSteppedClock(1000, 40);
  EXPECT_EQ(GetTickCount(), 1000);
  EXPECT_EQ(GetTickCount(), 1000);
  host::AdvanceClock();
  EXPECT_EQ(GetTickCount(), 1040);
  host::AdvanceClock();
  host::AdvanceClock();
  EXPECT_EQ(GetTickCount(), 1120);
  host::UseSteppedClock(-5, 0);
  host::AdvanceClock();
  EXPECT_EQ(GetTickCount(), -5);
}

TEST(SteppedClock, WrapsPastTheLargestCount) {
  struct Case {
    int32_t start, step, afterOne;
  };
  const Case cases[] = {
      {INT32_MAX, 1, INT32_MIN},
      {INT32_MAX - 10, 40, INT32_MIN + 29},
      {-1, 1, 0},
      {INT32_MIN, -1, INT32_MAX},
  };
  for (const Case& c : cases) {
    host::UseSteppedClock(c.start, c.step);
    const int32_t before = GetTickCount();
    host::AdvanceClock();
    EXPECT_EQ(GetTickCount(), c.afterOne) << c.start << " + " << c.step;
    EXPECT_EQ(Elapsed(before, GetTickCount()), c.step);
  }
}

// Spins on the real clock end here at the latest.
std::chrono::steady_clock::time_point SpinDeadline() {
  return std::chrono::steady_clock::now() + std::chrono::seconds(2);
}

TEST(RealClock, NeverRunsBackwardsAndMoves) {
  host::UseSteppedClock(0, 0);
  host::UseRealClock();
  const int32_t first = GetTickCount();
  int32_t last = first;
  // Spins until the millisecond changes a few times; a stuck clock fails
  // when the spin's two seconds are up.
  for (const auto deadline = SpinDeadline(); Elapsed(first, last) < 3 && std::chrono::steady_clock::now() < deadline;) {
    const int32_t now = GetTickCount();
    ASSERT_GE(Elapsed(last, now), 0);
    last = now;
  }
  EXPECT_GE(Elapsed(first, last), 3);
}

TEST(RealClock, StartsFromTheGivenReadingAndWraps) {
  host::UseRealClockFrom(INT32_MAX - 1);
  const int32_t first = GetTickCount();
  EXPECT_GE(Elapsed(INT32_MAX - 1, first), 0);
  EXPECT_LT(Elapsed(INT32_MAX - 1, first), 1000);
  host::AdvanceClock();  // only a stepped clock advances by steps
  int32_t now = GetTickCount();
  for (const auto deadline = SpinDeadline(); Elapsed(first, now) < 4 && std::chrono::steady_clock::now() < deadline;)
    now = GetTickCount();
  EXPECT_GE(Elapsed(first, now), 4) << "the clock did not move for two seconds";
  EXPECT_LT(now, 0);  // wrapped into negative counts
  host::UseRealClock();
}

// Playback control over a stepped wall clock of 40 ms per frame: the
// programs' readings after each of ten frames, with a control applied
// before the frame it names.
TEST(PlaybackClock, PausesRunsAtSpeedAndJumpsOnlyWhenSet) {
  struct Case {
    const char* what;
    int32_t start;
    void (*control)(int frame);
    int32_t readings[10];
  } cases[] = {
      {"untouched", 100, [](int) {}, {100, 140, 180, 220, 260, 300, 340, 380, 420, 460}},
      {"paused at 2, resumed at 5",
       0,
       [](int f) {
         if (f == 2 || f == 5) host::PauseClock(!host::ClockPaused());
       },
       {0, 40, 80, 80, 80, 80, 120, 160, 200, 240}},
      {"half speed from 3, no jump",
       0,
       [](int f) {
         if (f == 3) host::SetClockSpeed(0.5);
       },
       {0, 40, 80, 120, 140, 160, 180, 200, 220, 240}},
      {"1/16: fractions add up, never jump back",
       0,
       [](int f) {
         if (f == 0) host::SetClockSpeed(1.0 / 16);
       },
       {0, 2, 5, 7, 10, 12, 15, 17, 20, 22}},
      {"set while paused at 4, then resumed at 6",
       0,
       [](int f) {
         if (f == 4) {
           host::PauseClock(true);
           host::SetProgramTick(1000);
         }
         if (f == 6) host::PauseClock(false);
       },
       {0, 40, 80, 120, 1000, 1000, 1000, 1040, 1080, 1120}},
      {"across the wrap at double speed",
       INT32_MAX - 50,
       [](int f) {
         if (f == 0) host::SetClockSpeed(2);
       },
       {INT32_MAX - 50, INT32_MIN + 29, INT32_MIN + 109, INT32_MIN + 189, INT32_MIN + 269, INT32_MIN + 349,
        INT32_MIN + 429, INT32_MIN + 509, INT32_MIN + 589, INT32_MIN + 669}},
  };
  for (const Case& c : cases) {
    host::UseSteppedClock(c.start, 40);
    for (int frame = 0; frame < 10; ++frame) {
      c.control(frame);
      EXPECT_EQ(GetTickCount(), c.readings[frame]) << c.what << ", frame " << frame;
      host::AdvanceClock();
    }
  }
  // Choosing a clock ends playback control; the wall clock never had any.
  host::UseSteppedClock(0, 40);
  host::AdvanceClock();
  EXPECT_FALSE(host::ClockPaused());
  EXPECT_EQ(host::ClockSpeed(), 1.0);
  EXPECT_EQ(GetTickCount(), 40);
  EXPECT_EQ(host::WallTick(), 40);
  host::SetClockSpeed(0);  // not a speed: ignored
  EXPECT_EQ(host::ClockSpeed(), 1.0);
  host::UseRealClock();
}

}  // namespace
