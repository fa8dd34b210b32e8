// The real-world sample files (.x meshes and their images) that several test
// areas read, committed under tests/data/xfiles with their credits and
// licences; their folder is named once (CMake's MC_XFILES_DIR).
#pragma once

#include <filesystem>

namespace test_support {

inline std::filesystem::path CorpusDir() { return MC_XFILES_DIR; }

}  // namespace test_support

// Ends the test with a failure naming the path when `file` is missing.
#define MC_REQUIRE_CORPUS_FILE(file)                                                                     \
  do {                                                                                                   \
    const std::filesystem::path mc_corpus_path_ = (file);                                                \
    std::error_code mc_corpus_error_;                                                                    \
    if (!std::filesystem::exists(mc_corpus_path_, mc_corpus_error_)) FAIL() << "no " << mc_corpus_path_; \
  } while (0)
