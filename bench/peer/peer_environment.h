// What the benchmark reports about the machine and prepares before it runs:
// the threads llvmpipe started, and the large keyframe model.
#pragma once

#include <string>

// Threads of this process whose name starts with `prefix` (llvmpipe names
// its rasteriser threads "llvmpipe-0", "llvmpipe-1", ...); -1 when the
// process's thread list cannot be read.
int CountThreadsNamed(const std::string& prefix);

// Runs the model generator: `vertices` vertices into `dir`. False, with the
// reason, when it cannot be started or fails.
bool GenerateModel(const std::string& generator, const std::string& dir, int vertices, std::string* error);

// A fresh folder under the system's temporary folder; empty on failure.
std::string MakeTemporaryFolder(const std::string& stem);

bool HasModel(const std::string& dir);
