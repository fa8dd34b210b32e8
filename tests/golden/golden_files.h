// The golden files every golden test shares: where they are, the one
// comparison (bit for bit outside an excluded rectangle, which the goldens
// hold black), the artefacts on failure, and the update mode.
//
//   const std::string why = CheckGolden("cube_tween_007", actual, kOverlayArea);
//   if (!why.empty()) ADD_FAILURE() << why;
//
// The update-goldens build target runs the golden tests with
// --update-goldens (golden_main.cpp): CheckGolden then writes the golden.
#pragma once

#include <string>

#include "platform/device/d3d8types.h"
#include "tests/support/pictures.h"

bool UpdatingGoldens();
void SetUpdatingGoldens(bool on);

std::string GoldenPath(const std::string& stem);  // <expected>/<stem>.png

// The verdict on `actual` against `golden`: empty when every pixel outside
// `exclude` is the same, else how they differ.
std::string CompareWithGolden(const Picture& actual, const Picture& golden, const RECT& exclude);

// Reads the golden <stem>.png and compares; a missing golden fails. On a
// failure the artefacts go to the artefact folder and the verdict says
// where. In update mode writes the golden (with `exclude` black) instead.
std::string CheckGolden(const std::string& stem, const Picture& actual, const RECT& exclude);
