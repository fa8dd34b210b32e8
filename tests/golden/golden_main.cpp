// The golden tests' main: GoogleTest's flags, and --update-goldens, which
// only the update-goldens build target passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/golden/golden_files.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "--update-goldens") {
      std::fprintf(stderr, "%s: unknown argument %s (only --update-goldens)\n", argv[0], argv[i]);
      return 2;
    }
    SetUpdatingGoldens(true);
  }
  return RUN_ALL_TESTS();
}
