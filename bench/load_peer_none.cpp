/*
 * Stands in when no peer exists: null name, every load refused.
 */
#include "bench/load_bench.h"

const char* PeerName() { return nullptr; }

bool PeerLoad(const std::string&, PeerCounts*, std::string* reason) {
  *reason = "no peer reader in this build";
  return false;
}
