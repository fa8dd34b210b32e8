/*
 * Prints the rows in the order given, then the notes as a list, in one of two layouts chosen by
 * PrintReport. Both layouts share the scene's name and the speed ratio, and a row with an error
 * shows its reason in place of the numbers.
 */
#include "bench/peer/peer_report.h"

#include <cstdio>

namespace {

std::string Name(const ReportRow& row) { return row.detail.empty() ? row.scene : row.scene + " (" + row.detail + ")"; }

// Above 1 means ours is faster: 300 fps against 200 gives 1.50. A peer without a rate gives 0
// instead of a division by zero.
double Ratio(const SceneTiming& t) {
  const double peer = t.peer.FramesPerSecond();
  return peer > 0 ? t.ours.FramesPerSecond() / peer : 0;
}

void PrintText(const std::vector<ReportRow>& rows, const std::vector<std::string>& notes) {
  std::printf("%-46s %12s %12s %10s\n", "scene", "ours fps", "peer fps", "ours/peer");
  for (const ReportRow& row : rows) {
    // Tested first, because the timings of a scene that did not run carry no measurement.
    if (!row.error.empty()) {
      std::printf("%-46s not run: %s\n", Name(row).c_str(), row.error.c_str());
      continue;
    }
    std::printf("%-46s %12.1f %12.1f %10.2f\n", Name(row).c_str(), row.timing.ours.FramesPerSecond(),
                row.timing.peer.FramesPerSecond(), Ratio(row.timing));
  }
  std::printf("\n");
  for (const std::string& note : notes) std::printf("- %s\n", note.c_str());
}

void PrintMarkdown(const std::vector<ReportRow>& rows, const std::vector<std::string>& notes) {
  std::printf("| Scene | Ours (fps) | llvmpipe (fps) | Ours / llvmpipe |\n");
  std::printf("|---|---:|---:|---:|\n");
  for (const ReportRow& row : rows) {
    if (!row.error.empty()) {
      // The reason takes the second cell and two empty ones follow, which keeps the row at four
      // columns.
      std::printf("| %s | not run: %s | | |\n", Name(row).c_str(), row.error.c_str());
      continue;
    }
    std::printf("| %s | %.1f | %.1f | %.2f |\n", Name(row).c_str(), row.timing.ours.FramesPerSecond(),
                row.timing.peer.FramesPerSecond(), Ratio(row.timing));
  }
  std::printf("\n");
  for (const std::string& note : notes) std::printf("- %s\n", note.c_str());
}

}  // namespace

void PrintReport(const std::vector<ReportRow>& rows, const std::vector<std::string>& notes, bool markdown) {
  if (markdown)
    PrintMarkdown(rows, notes);
  else
    PrintText(rows, notes);
}
