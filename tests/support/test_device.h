// A device for tests: an R5G6B5 back buffer of the given size, a 16-bit depth
// buffer when asked, presenting into `target` (or nowhere).
#pragma once

#include "platform/device/d3d8.h"

Ref<Direct3DDevice8> MakeTestDevice(UINT width, UINT height, PresentTarget* target = nullptr, bool depth = false);
