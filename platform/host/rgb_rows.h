// The 8-bit RGB rows of a 0x00RRGGBB frame, as image files and checksums
// take them. Internal to the host layer.
#pragma once

#include <cstdint>

namespace host {

// `width` pixels into 3 * `width` bytes: red, green, blue.
void PackRgbRow(const uint32_t* __restrict in, uint8_t* __restrict out, int width);

}  // namespace host
