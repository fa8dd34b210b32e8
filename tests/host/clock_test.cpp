// The tick counter: stepped readings, 32-bit wrap, and the real clock.
#include <gtest/gtest.h>

#include <climits>

#include "platform/host/clock.h"

namespace {

// Elapsed time as the programs take it: a two's-complement difference.
int32_t Elapsed(int32_t from, int32_t to) { return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)); }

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

TEST(RealClock, NeverRunsBackwardsAndMoves) {
  host::UseSteppedClock(0, 0);
  host::UseRealClock();
  const int32_t first = GetTickCount();
  int32_t last = first;
  // Spins until the millisecond changes a few times; a stuck clock fails the bound.
  for (long i = 0; i < 2'000'000'000L && Elapsed(first, last) < 3; ++i) {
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
  while (Elapsed(first, now) < 4) now = GetTickCount();
  EXPECT_LT(now, 0);  // wrapped into negative counts
  host::UseRealClock();
}

}  // namespace
