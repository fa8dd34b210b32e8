// Counts every allocation made through operator new in a binary that links
// mc_test_support, so a test can show that a steady-state frame, a draw or a
// line of text allocates nothing:
//   const long before = AllocationCount();  ...work...  EXPECT_EQ(AllocationCount() - before, 0);
// It also keeps the bytes held and their peak, for benchmarks of memory:
//   ResetPeakBytes();  ...work...  const long long peak = PeakBytes() - bytesBefore;
#pragma once

long AllocationCount();
long long LiveBytes();  // allocated through operator new and not yet freed
long long PeakBytes();  // the most LiveBytes() has been since the last reset
void ResetPeakBytes();  // makes the peak the current LiveBytes()
