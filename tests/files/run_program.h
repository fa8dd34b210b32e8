// Runs a program of the build as a user would, for the tests of what the
// programs do with the files they are given and write.
//
//   const RunResult r = RunProgram({MESHINFO, "--help"});
//   EXPECT_EQ(r.status, 0);
//
// The child's address space is capped at 1 GiB (memory_limit.h: not under
// AddressSanitizer), and an alarm ends it after `seconds`, so a hang shows
// as a killed child (status -SIGALRM) rather than a stuck test.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int status = -1;  // the exit status, or minus the signal that ended it
  std::string out, err;
};

RunResult RunProgram(const std::vector<std::string>& argv, unsigned seconds = 60);
