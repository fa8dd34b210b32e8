// What meshview says on standard error about a file, in both its modes:
// "meshview: FILE: REASON" and one "meshview: FILE: warning: ..." line per
// warning, names and texts escaped as the other programs print them; and on
// standard output the checksum line of a run's last frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Prints the failure; returns 1, the exit status for it.
int ReportFailure(const std::string& file, const std::string& reason);
// The same for a reason that names its file already ("cannot write X: ...").
int ReportFailure(const std::string& reason);
void ReportWarnings(const std::string& file, const std::vector<std::string>& warnings);

namespace host {
class Window;
}
// "frames=N crc=XXXXXXXX": the CRC-32 of the window's last frame's RGB bytes.
void PrintCrc(int64_t frames, const host::Window& window);
