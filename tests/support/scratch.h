// A path of this process's own under the tests' temporary folder, so that
// two builds' test runs on one machine never write into one another's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace test_support {

inline std::filesystem::path ScratchPath(const std::string& name) {
  return std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
}

}  // namespace test_support
