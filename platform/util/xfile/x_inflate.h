// The compressed .x payload (tzip, bzip): after the 16-byte header, a 32-bit
// total size (header included, as writers store it), then blocks of
// [uint16 inflated size][uint16 compressed size]["CK" + raw deflate data].
// A block may refer back into the output of the blocks before it, so each is
// inflated with the last 32 KB of output as its dictionary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/memory_budget.h"

// `data` and `size` cover the file after its header; messages give file
// offsets (`data` sits at byte `fileOffset` of the file). The output is
// charged to `budget` block by block, before each block is inflated.
bool InflateXPayload(const uint8_t* data, size_t size, size_t fileOffset, MemoryBudget& budget,
                     std::vector<uint8_t>* out, std::string* reason);
