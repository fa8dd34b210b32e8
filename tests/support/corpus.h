// The real-world sample files (.x meshes and their images) that several test
// areas read, committed under tests/data/xfiles with their credits and
// licences; their folder is named once (CMake's MC_XFILES_DIR).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

inline std::filesystem::path CorpusDir() { return MC_XFILES_DIR; }

// The names of expected.tsv's files that load (its third column is 1).
inline std::vector<std::string> LoadingCorpusFiles() {
  std::ifstream tsv(CorpusDir() / "expected.tsv");
  std::vector<std::string> files;
  std::string line;
  std::getline(tsv, line);  // column names
  while (std::getline(tsv, line)) {
    std::istringstream fields(line);
    std::string file, header, loads;
    std::getline(fields, file, '\t'), std::getline(fields, header, '\t'), std::getline(fields, loads, '\t');
    if (loads == "1") files.push_back(file);
  }
  return files;
}

}  // namespace test_support

// Ends the test with a failure naming the path when `file` is missing.
#define MC_REQUIRE_CORPUS_FILE(file)                                                                     \
  do {                                                                                                   \
    const std::filesystem::path mc_corpus_path_ = (file);                                                \
    std::error_code mc_corpus_error_;                                                                    \
    if (!std::filesystem::exists(mc_corpus_path_, mc_corpus_error_)) FAIL() << "no " << mc_corpus_path_; \
  } while (0)
