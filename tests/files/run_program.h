// Runs a program of the build as a user would, for the tests of what the
// programs do with the files they are given and write.
//
//   const RunResult r = RunProgram({MESHINFO, "--help"});
//   EXPECT_EQ(r.status, 0);
//
// The child's address space is capped at 1 GiB (memory_limit.h: not under
// AddressSanitizer), and an alarm ends it after `seconds`, so a hang shows
// as a killed child (status -SIGALRM) rather than a stuck test. `limits`
// changes the cap, or caps the size of the files it writes (with SIGXFSZ
// ignored, so a write past it fails with EFBIG as a full disk would).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/memory_limit.h"

struct RunLimits {
  uint64_t addressSpace = kOneGiB;
  uint64_t fileBytes = 0;  // 0: no cap
};

struct RunResult {
  int status = -1;  // the exit status, or minus the signal that ended it
  std::string out, err;
};

RunResult RunProgram(const std::vector<std::string>& argv, unsigned seconds = 60, const RunLimits& limits = {});
