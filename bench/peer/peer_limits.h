// The CPU-limit sweep of the peer benchmark: the scenes run again in child
// processes pinned to 1, 2, 4 and all of the CPUs this process may use, and
// then with the machine busy (as many spinning processes as the limit has
// CPUs, pinned to the same CPUs, started before the child and killed after
// it). Each child measures ours, ours on one thread and the peer
// interleaved, and ours paced at 60 frames a second, and sends its rows back
// as tab-separated lines; the parent prints one table.
//
//   peer_bench --limits [--seconds S] [--markdown]
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bench/peer/peer_report.h"

// The child's side: its rows, and the thread counts both sides run with.
void PrintChildRows(std::FILE* out, const std::vector<ReportRow>& rows, int oursThreads, int peerThreads);

// The parent's side; returns the exit status.
int RunLimitSweep(double secondsPerSide, bool markdown, const std::vector<std::string>& notes);
