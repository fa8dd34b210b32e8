// The real-world sample files (.x meshes and their images) that several test
// areas read. Their folder is configured once (CMake's MC_XFILES_DIR); a clone
// on its own may lack it, CI always has it beside the clone.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace test_support {

inline std::filesystem::path CorpusDir() { return MC_XFILES_DIR; }

inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}

}  // namespace test_support

// Ends the test when `file` is missing: a failure in CI, a skip elsewhere,
// naming the path looked for either way.
#define MC_REQUIRE_CORPUS_FILE(file)                                                             \
  do {                                                                                           \
    const std::filesystem::path mc_corpus_path_ = (file);                                        \
    std::error_code mc_corpus_error_;                                                            \
    if (!std::filesystem::exists(mc_corpus_path_, mc_corpus_error_)) {                           \
      if (test_support::RunningInCi()) FAIL() << "no " << mc_corpus_path_ << " (MC_XFILES_DIR)"; \
      GTEST_SKIP() << "no " << mc_corpus_path_ << " (MC_XFILES_DIR)";                            \
    }                                                                                            \
  } while (0)
