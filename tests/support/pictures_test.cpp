// The picture comparison that goldens and reference comparisons share: what
// counts as a difference, the exclusion, the difference image and the files.
#include "tests/support/pictures.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds tiny pictures from literal pixel words and pins the exact counts, pixels and files that
// the comparison helpers give for them. Make supplies the inputs, and kNothing is the empty
// rectangle that keeps every pixel in the comparison. The comparison and crop tests work in
// memory; the file tests go through a scratch folder or a path whose folder does not exist. The
// tests share no mutable state, so their order does not matter.
constexpr RECT kNothing{0, 0, 0, 0};

// The caller must pass width * height words, top row first; the count is not checked here.
Picture Make(int width, int height, std::vector<uint32_t> pixels) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels = std::move(pixels);
  return p;
}

TEST(ComparePictures, CountsPixelsOverTheThresholdOutsideTheExclusion) {
  // 4 x 2 pictures; b differs from a at pixel i by delta[i] in one channel.
  struct Case {
    const char* name;
    uint32_t delta[8];
    RECT exclude;
    int threshold;
    size_t compared, differing;
  };
  const Case cases[] = {
      {"identical", {0, 0, 0, 0, 0, 0, 0, 0}, kNothing, 16, 8, 0},
      {"at the threshold is alike", {16, 0x1000, 0x100000, 0, 0, 0, 0, 0}, kNothing, 16, 8, 0},
      {"one over, in each channel", {17, 0x1100, 0x110000, 0, 0, 0, 0, 0}, kNothing, 16, 8, 3},
      {"exact: one level in one channel differs", {0, 0, 0, 0, 0, 0, 0x000100, 0}, kNothing, 0, 8, 1},
      {"excluded pixels leave the count", {17, 17, 0, 0, 17, 0, 0, 0}, {0, 0, 2, 1}, 16, 6, 1},
      {"an empty rectangle excludes nothing", {17, 0, 0, 0, 0, 0, 0, 0}, {3, 1, 1, 0}, 16, 8, 1},
      {"everything excluded", {17, 17, 17, 17, 17, 17, 17, 17}, {0, 0, 4, 2}, 16, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each channel starts at 0x20 and no delta adds more than 0x11 to a channel, so the additions
    // below do not carry into the next one.
    const Picture a = Make(4, 2, std::vector<uint32_t>(8, 0x00202020));
    Picture b = a;
    for (int i = 0; i < 8; ++i) b.pixels[size_t(i)] += c.delta[i];
    // b is nowhere darker than a, so comparing in both orders shows that the sign of a difference
    // does not matter.
    for (const PictureDifference& d :
         {ComparePictures(a, b, c.exclude, c.threshold), ComparePictures(b, a, c.exclude, c.threshold)}) {
      EXPECT_EQ(d.compared, c.compared);
      EXPECT_EQ(d.differing, c.differing);
    }
  }
}

TEST(ComparePictures, DifferentSizesDifferEverywhere) {
  // No channel can differ by more than 255, so with this threshold only the size mismatch can
  // cause a difference.
  const PictureDifference d = ComparePictures(Make(2, 1, {0, 0}), Make(1, 2, {0, 0}), kNothing, 255);
  EXPECT_TRUE(d.sizesDiffer);
  EXPECT_EQ(d.differing, 2u);
  EXPECT_EQ(d.Fraction(), 1.0);
}

TEST(DifferenceImage, AmplifiesEachChannelAndMarksTheExclusion) {
  const Picture a = Make(3, 2, {0x000000, 0x102030, 0x000000, 0x000000, 0x000000, 0x000000});
  const Picture b = Make(3, 2, {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x0100FF});
  const Picture d = DifferenceImage(a, b, RECT{0, 0, 1, 1}, 8);
  // Pixel 1 gives 0x10 * 8 = 0x80, while 0x20 * 8 and 0x30 * 8 pass 255 and stop at 0xFF. Pixel 5
  // is brighter in b and still comes out positive.
  EXPECT_EQ(d.pixels, (std::vector<uint32_t>{0x000040, 0x80FFFF, 0, 0, 0, 0x0800FF}));
}

TEST(PictureFiles, RoundTripAndArtefacts) {
  const std::string dir = test_support::ScratchPath("pictures_test").string();
  // Without this, a file left by an earlier run could satisfy the reads below.
  std::filesystem::remove_all(dir);
  const Picture a = Make(3, 1, {0xFF0000, 0x00FF00, 0x0000FF});
  Picture b = a;
  b.pixels[1] = 0x00FE00;
  std::string error;
  ASSERT_TRUE(WriteDifferenceArtefacts(dir, "case_001", a, b, kNothing, &error)) << error;
  Picture back;
  ASSERT_TRUE(ReadPicture(dir + "/case_001_actual.png", &back, &error)) << error;
  EXPECT_EQ(back.pixels, a.pixels);
  ASSERT_TRUE(ReadPicture(dir + "/case_001_expected.png", &back, &error)) << error;
  EXPECT_EQ(back.pixels, b.pixels);
  ASSERT_TRUE(ReadPicture(dir + "/case_001_diff.png", &back, &error)) << error;
  // Green 0xFF against 0xFE is 1 level, times the default gain of 8.
  EXPECT_EQ(back.pixels, (std::vector<uint32_t>{0, 0x000800, 0}));
  std::filesystem::remove_all(dir);
}

TEST(PictureFiles, FailuresNameTheFile) {
  Picture p = Make(1, 1, {0});
  std::string error;
  EXPECT_FALSE(WritePicture("/nonexistent-folder/frame.png", p, &error));
  EXPECT_NE(error.find("/nonexistent-folder/frame.png"), std::string::npos) << error;
  EXPECT_FALSE(ReadPicture("/nonexistent-folder/frame.png", &p, &error));
  EXPECT_NE(error.find("/nonexistent-folder/frame.png"), std::string::npos) << error;
}

TEST(CropPicture, KeepsTheRectangleInsideThePicture) {
  const Picture p = Make(3, 2, {1, 2, 3, 4, 5, 6});
  // Clamps to columns 1 and 2 of row 0, so 2 x 1 pixels remain.
  const Picture c = CropPicture(p, RECT{1, -5, 9, 1});
  EXPECT_EQ(c.width, 2);
  EXPECT_EQ(c.height, 1);
  EXPECT_EQ(c.pixels, (std::vector<uint32_t>{2, 3}));
}

}  // namespace
