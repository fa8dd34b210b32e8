// The named golden cases: which program, how many frames, which clock step.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frame/demo_frame.h"

struct GoldenCase {
  std::string name;
  std::function<std::unique_ptr<DemoFrame>(const RunOptions&)> make;
  int frames;
  int step;
  std::string dataDir;
};

std::vector<GoldenCase> GoldenCases();

// Keeps test names and messages readable.
inline void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }
