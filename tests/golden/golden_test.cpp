// Golden frames: each named case runs a program headless on a stepped clock
// and compares every presented frame with tests/golden/expected/<case>_NNN.png
// (cube_tween and blend_tween: 40 frames at 40 ms; keyframe_mesh: 60 at 50 ms).
//
// Tolerance: a pixel differs when a channel is off by more than 2 levels; a
// frame passes when at most 0.1 % of its pixels differ. A missing golden
// fails. On failure the actual frame and a difference image are written to
// <build>/tests/golden/artefacts/. Regenerate the goldens only on purpose:
//   MC_UPDATE_GOLDENS=1 <build>/tests/golden/golden_tests
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "blend_tween/blend_tween.h"
#include "cube_tween/cube_tween.h"
#include "tests/golden/golden_cases.h"
#include "tests/golden/image_compare.h"

namespace {

constexpr int kThreshold = 2;
constexpr double kAllowedFraction = 0.001;

std::string FramePath(const std::string& dir, const std::string& name, int frame) {
  char file[64];
  std::snprintf(file, sizeof file, "%s_%03d.png", name.c_str(), frame);
  return dir + "/" + file;
}

Frame Capture(const host::Window& window) {
  Frame f;
  f.width = window.SurfaceWidth();
  f.height = window.SurfaceHeight();
  f.pixels.assign(window.Surface(), window.Surface() + size_t(f.width) * f.height);
  return f;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, FramesMatch) {
  const GoldenCase& c = GetParam();
  const bool update = std::getenv("MC_UPDATE_GOLDENS") != nullptr;
  const std::string expectedDir = MC_GOLDEN_DIR, artefacts = MC_ARTEFACT_DIR;
  std::filesystem::create_directories(artefacts);

  std::unique_ptr<DemoFrame> form = c.make(SteppedHeadless(c.name, c.step, c.dataDir));
  ASSERT_TRUE(form->Start()) << form->FailureReason();
  for (int frame = 0; frame < c.frames; ++frame) {
    form->RunIteration();
    const Frame actual = Capture(*form->Window());
    const std::string goldenPath = FramePath(expectedDir, c.name, frame);
    std::string error;
    if (update) {
      ASSERT_TRUE(WritePngFile(goldenPath, actual, &error)) << error;
      continue;
    }
    Frame expected;
    if (!ReadPng(goldenPath, &expected, &error)) {
      WritePngFile(FramePath(artefacts, c.name + "_actual", frame), actual, &error);
      ADD_FAILURE() << "missing golden " << goldenPath << " (regenerate with MC_UPDATE_GOLDENS=1)";
      continue;
    }
    const Difference d = Compare(actual, expected, kThreshold);
    const double fraction = static_cast<double>(d.differing) / static_cast<double>(actual.pixels.size());
    if (fraction > kAllowedFraction) {
      WritePngFile(FramePath(artefacts, c.name + "_actual", frame), actual, &error);
      WritePngFile(FramePath(artefacts, c.name + "_diff", frame), d.image, &error);
      ADD_FAILURE() << c.name << " frame " << frame << ": " << d.differing << " pixels differ (largest "
                    << d.largest << " levels); see " << artefacts;
    }
  }
  form->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Programs, Golden, testing::ValuesIn(GoldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

}  // namespace
