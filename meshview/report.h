// What meshview says on standard error about a file, in both its modes:
// "meshview: FILE: REASON" and one "meshview: FILE: warning: ..." line per
// warning, names and texts escaped as the other programs print them.
#pragma once

#include <string>
#include <vector>

// Prints the failure; returns 1, the exit status for it.
int ReportFailure(const std::string& file, const std::string& reason);
void ReportWarnings(const std::string& file, const std::vector<std::string>& warnings);
