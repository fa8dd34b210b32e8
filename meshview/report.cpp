/*
 * Writes one-line messages: failures and warnings go to standard error with their texts passed
 * through Printable, the checksum line to standard output, so a script can read it apart from the
 * complaints.
 */
#include "meshview/report.h"

#include <cstdio>

#include "platform/host/system.h"
#include "platform/host/window.h"
#include "platform/util/printable.h"

int ReportFailure(const std::string& file, const std::string& reason) {
  // The strings Printable returns live until the whole call ends, so both c_str() pointers stay
  // valid while fprintf reads them.
  std::fprintf(stderr, "meshview: %s: %s\n", Printable(file).c_str(), Printable(reason).c_str());
  return 1;
}

int ReportFailure(const std::string& reason) {
  std::fprintf(stderr, "meshview: %s\n", Printable(reason).c_str());
  return 1;
}

void ReportWarnings(const std::string& file, const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings)
    std::fprintf(stderr, "meshview: %s: warning: %s\n", Printable(file).c_str(), Printable(w).c_str());
}

void PrintCrc(int64_t frames, const host::Window& window) {
  const uint32_t crc = host::RgbCrc32(window.Surface(), window.SurfaceWidth(), window.SurfaceHeight());
  std::printf("frames=%lld crc=%08X\n", static_cast<long long>(frames), static_cast<unsigned>(crc));
  std::fflush(stdout);
}
