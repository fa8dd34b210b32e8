// The named golden cases: which program, how many frames, which clock step,
// which keys, and where the overlay is.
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
  std::vector<host::Key> keys = {};  // one per frame, as --keys gives them
  RECT overlay = kOverlayArea;       // the corner left to the overlay goldens

  RunOptions Options() const {
    RunOptions o = SteppedHeadless(name, step, dataDir);
    o.keys = keys;
    return o;
  }
};

std::vector<GoldenCase> GoldenCases();

// Keeps test names and messages readable.
inline void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }
