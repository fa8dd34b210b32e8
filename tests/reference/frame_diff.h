// Comparing two frames and writing failure artefacts.
//
// Frames are 0x00RRGGBB words, top row first, `width * height` of them (the
// layout GlReference::Read gives). A picture test asks DifferingFraction how
// much of the frame outside the overlay differs by more than its tolerance,
// and on failure writes both frames and their amplified difference as PNGs:
//   if (DifferingFraction(ours, ref, w, h, overlay, 16) >= 0.01) {
//     WriteFramePng("ours.png", ours, w, h); WriteDiffImage("diff.png", ours, ref, w, h, overlay);
//   }
#pragma once

#include <cstdint>
#include <string>

#include "platform/device/d3d8types.h"

// Fraction of the pixels outside `exclude` (left/top inclusive, right/bottom
// exclusive; an empty rectangle excludes nothing) with any channel differing
// by more than `threshold` levels. 0 when no pixel is left to compare.
double DifferingFraction(const uint32_t* a, const uint32_t* b, int width, int height, const RECT& exclude,
                         int threshold);

// Per channel |a - b| * gain, clamped to 255; excluded pixels are drawn dark
// blue so the overlay's place shows. False (with nothing left behind) when
// the file cannot be written.
bool WriteDiffImage(const std::string& path, const uint32_t* a, const uint32_t* b, int width, int height,
                    const RECT& exclude, int gain = 8);

// The frame itself as an RGB PNG.
bool WriteFramePng(const std::string& path, const uint32_t* pixels, int width, int height);
