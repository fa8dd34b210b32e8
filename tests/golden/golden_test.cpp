// Golden frames: each named case runs a program headless on a stepped clock
// and compares every presented frame with tests/golden/expected/<case>_NNN.png
// (cube_tween and blend_tween: 40 frames at 40 ms; keyframe_mesh: 60 at
// 50 ms), bit for bit outside the overlay corner (kOverlayArea), which the
// goldens hold black. The device gives the same bits on every machine and
// thread count; the overlay's glyphs come from whatever font the machine
// has, so the overlay has goldens of its own (expected/overlay/), checked
// where the overlay font is the one recorded beside them. Short runs with
// keys show the learning controls; their overlay corner is the larger one
// the controls' lines take (kControlsOverlayArea).
//
// A missing golden fails. On failure the actual frame, the golden and their
// difference land in <build>/tests/golden/artefacts/. Goldens change only on
// purpose (golden_files.h): cmake --build build --target update-goldens
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/golden/golden_cases.h"
#include "tests/golden/golden_files.h"
#include "tests/golden/overlay_font.h"
#include "tests/support/pictures.h"

namespace {

std::string Stem(const std::string& name, int frame) {
  char stem[64];
  std::snprintf(stem, sizeof stem, "%s_%03d", name.c_str(), frame);
  return stem;
}

std::string FontRecordPath() { return std::string(MC_GOLDEN_DIR) + "/overlay/font.txt"; }

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, FramesMatch) {
  const GoldenCase& c = GetParam();
  std::unique_ptr<DemoFrame> form = c.make(c.Options());
  ASSERT_TRUE(form->Start()) << form->FailureReason();
  for (int frame = 0; frame < c.frames; ++frame) {
    form->RunIteration();
    const std::string verdict = CheckGolden(Stem(c.name, frame), CapturePicture(*form->Window()), c.overlay);
    if (!verdict.empty()) ADD_FAILURE() << verdict;
  }
  form->Shutdown();
}

// The overlay of each case's last frame (a frames-per-second count and the
// status line), bit for bit, with the font the goldens were drawn with.
TEST_P(Golden, OverlayMatches) {
  const GoldenCase& c = GetParam();
  std::unique_ptr<DemoFrame> form = c.make(c.Options());
  ASSERT_TRUE(form->Start()) << form->FailureReason();
  const FontRecord found = DescribeFont(form->FontInterface ? form->FontInterface->hFont() : nullptr);
  for (int frame = 0; frame < c.frames; ++frame) form->RunIteration();
  const Picture overlay = CropPicture(CapturePicture(*form->Window()), c.overlay);
  form->Shutdown();
  std::string error;
  if (UpdatingGoldens()) {
    ASSERT_TRUE(WriteFontRecord(FontRecordPath(), found, &error)) << error;
    EXPECT_EQ(CheckGolden("overlay/" + c.name, overlay, RECT{0, 0, 0, 0}), "");
    return;
  }
  FontRecord recorded;
  ASSERT_TRUE(ReadFontRecord(FontRecordPath(), &recorded, &error)) << error;
  if (!(found == recorded))
    GTEST_SKIP() << "the overlay goldens were drawn with " << recorded.Describe() << "; this machine's overlay font is "
                 << found.Describe();
  EXPECT_EQ(CheckGolden("overlay/" + c.name, overlay, RECT{0, 0, 0, 0}), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, Golden, testing::ValuesIn(GoldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

// The comparison itself: one level of one channel of one scene pixel fails
// a frame; anything inside the overlay corner does not.
TEST(GoldenComparison, OnePixelOfTheSceneFailsAndTheOverlayIsLeftOut) {
  Picture golden;
  std::string error;
  ASSERT_TRUE(ReadPicture(GoldenPath("cube_tween_020"), &golden, &error)) << error;
  Picture actual = golden;
  EXPECT_EQ(CompareWithGolden(actual, golden, kOverlayArea), "");
  for (int x = 0; x < kOverlayArea.Right; ++x) actual.pixels[size_t(x)] = 0xFFFFFF;  // text in the corner
  actual.pixels[size_t(kOverlayArea.Bottom - 1) * size_t(actual.width)] ^= 0x0000FF;
  EXPECT_EQ(CompareWithGolden(actual, golden, kOverlayArea), "");
  const size_t centre = size_t(actual.height / 2) * size_t(actual.width) + size_t(actual.width / 2);
  actual.pixels[centre] ^= 0x000100;
  EXPECT_EQ(CompareWithGolden(actual, golden, kOverlayArea), "1 pixels differ (largest by 1 levels)");
  actual = golden;
  actual.pixels[size_t(kOverlayArea.Bottom) * size_t(actual.width)] ^= 0x010000;  // just below the corner
  EXPECT_NE(CompareWithGolden(actual, golden, kOverlayArea), "");
  actual.width = golden.width - 1;
  EXPECT_NE(CompareWithGolden(actual, golden, kOverlayArea), "");
}

}  // namespace
