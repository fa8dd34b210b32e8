// Choosing the pixel path of a draw and folding the device state into the
// full pipeline's (internal).
#pragma once

#include "platform/device/device_state.h"
#include "platform/device/pixel_state.h"
#include "platform/device/raster.h"

// True when the plain paths draw this state exactly as the full pipeline
// would: 5-6-5 colour with 16-bit or no depth, or X8R8G8B8 with 24-bit or
// no depth, the default depth test, no blend,
// alpha test, fog or specular, stage 0 modulating a wrapped, unmipmapped
// texture (or none) by the diffuse colour and stage 1 off.
bool PlainPixelPath(const DeviceState& state, DWORD colorFormat, DWORD depthFormat);

void MakePixelState(const DeviceState& state, DWORD colorFormat, DWORD depthFormat, PixelState* out);
