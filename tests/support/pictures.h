// Pictures for the picture tests: reading and writing them, comparing two
// and leaving the failure artefacts. The golden frames and the reference
// comparisons share it.
//
//   Picture actual = CapturePicture(*form->Window()), expected;
//   if (!ReadPicture(path, &expected, &error)) ...;
//   const PictureDifference d = ComparePictures(actual, expected, kOverlayArea, 0);
//   if (d.differing) WriteDifferenceArtefacts(dir, "cube_tween_007", actual, expected, kOverlayArea, &error);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/d3d8types.h"
#include "platform/host/window.h"

// 0x00RRGGBB words, top row first, as the host's surface holds them.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The window's surface: the last frame presented.
Picture CapturePicture(const host::Window& window);
// The part of `p` inside `r`, clamped to the picture.
Picture CropPicture(const Picture& p, const RECT& r);
// `p` with the pixels inside `r` set to `value`.
void FillRect(Picture* p, const RECT& r, uint32_t value);

// PNG files: read by the platform's file reader and image decoder (keeping
// the colour, dropping any alpha), written by the host's PNG writer. False
// with `error` naming the file on failure.
bool ReadPicture(const std::string& path, Picture* out, std::string* error);
bool WritePicture(const std::string& path, const Picture& p, std::string* error);

struct PictureDifference {
  size_t compared = 0;   // pixels outside the exclusion
  size_t differing = 0;  // of those, with a channel off by more than the threshold
  int largest = 0;       // the largest channel difference among them
  bool sizesDiffer = false;
  // differing / compared; 0 when nothing was compared.
  double Fraction() const { return compared ? double(differing) / double(compared) : 0.0; }
};

// Pixels outside `exclude` (left/top inclusive, right/bottom exclusive; an
// empty rectangle excludes nothing) with any channel more than `threshold`
// levels apart. Pictures of different sizes differ everywhere.
PictureDifference ComparePictures(const Picture& actual, const Picture& expected, const RECT& exclude, int threshold);

// Per channel |a - b| * gain, clamped to 255; excluded pixels dark blue so
// that the exclusion shows. Both pictures must have one size.
Picture DifferenceImage(const Picture& a, const Picture& b, const RECT& exclude, int gain = 8);

// Writes <dir>/<stem>_actual.png, <stem>_expected.png and <stem>_diff.png
// (the expected and diff only when the sizes agree), creating `dir`.
bool WriteDifferenceArtefacts(const std::string& dir, const std::string& stem, const Picture& actual,
                              const Picture& expected, const RECT& exclude, std::string* error);
