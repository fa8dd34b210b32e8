// Counts every allocation made through operator new in a test binary that
// links mc_test_support, so a test can show that a steady-state frame, a
// draw or a line of text allocates nothing:
//   const long before = AllocationCount();  ...work...  EXPECT_EQ(AllocationCount() - before, 0);
#pragma once

long AllocationCount();
