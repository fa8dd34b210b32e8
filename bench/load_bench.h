// The peer reader of the loading benchmark: Assimp through its own C API
// when it was found at configure time (load_peer_assimp.cpp), else none
// (load_peer_none.cpp).
#pragma once

#include <cstddef>
#include <string>

struct PeerCounts {
  size_t vertices = 0, triangles = 0;
};

// The peer's name, or null when the benchmark was built without one.
const char* PeerName();
// Reads a .x file from memory; false with a reason when the peer refuses it.
bool PeerLoad(const std::string& file, PeerCounts* out, std::string* reason);
