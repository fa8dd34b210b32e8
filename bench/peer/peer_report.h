// The benchmark's table, as aligned text or as Markdown for the README.
#pragma once

#include <string>
#include <vector>

#include "bench/peer/peer_timing.h"

struct ReportRow {
  std::string scene;
  std::string detail;  // e.g. the vertex count
  SceneTiming timing;
  SideTiming paced, pacedSingle;  // ours at 60 frames a second, and on one thread; empty unless measured
  std::string error;              // why the scene did not run; empty when it did
};

void PrintReport(const std::vector<ReportRow>& rows, const std::vector<std::string>& notes, bool markdown);
