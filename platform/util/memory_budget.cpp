/*
 * Builds the refusal message for a MemoryBudget, rounding the limit up so that 64 MiB plus 64
 * bytes reads as 65.
 */
#include "platform/util/memory_budget.h"

std::string MemoryBudget::Refusal() const {
  const uint64_t mib = (limit_ + (uint64_t(1) << 20) - 1) >> 20;
  return "the file needs more memory than its limit of " + std::to_string(mib) + " MiB (" +
         std::to_string(kPerFileByte) + " times the file's size plus " + std::to_string(kBaseBytes >> 20) +
         " MiB, at most " + std::to_string(kCeiling >> 30) + " GiB)";
}
