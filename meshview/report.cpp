#include "meshview/report.h"

#include <cstdio>

#include "platform/util/printable.h"

int ReportFailure(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "meshview: %s: %s\n", Printable(file).c_str(), Printable(reason).c_str());
  return 1;
}

void ReportWarnings(const std::string& file, const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings)
    std::fprintf(stderr, "meshview: %s: warning: %s\n", Printable(file).c_str(), Printable(w).c_str());
}
