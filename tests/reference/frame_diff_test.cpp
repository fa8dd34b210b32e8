/*
 * Checks the frame comparison on small frames whose results can be counted by hand, and the PNG
 * writers by reading a file back with libpng. The fraction is tried at and just over the
 * threshold, and with partial, empty and full exclusions. The written difference is compared byte
 * by byte, and paths or sizes that can't be written must be refused.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/reference/frame_diff.h"

namespace {

constexpr RECT kNothing{0, 0, 0, 0};

TEST(DifferingFraction, CountsPixelsOverTheThresholdOutsideTheExclusion) {
  // 4 x 2 frames; b differs from a at pixel i by delta[i] in one channel.
  struct Case {
    const char* name;
    uint32_t delta[8];
    RECT exclude;
    int threshold;
    double expected;
  };
  const Case cases[] = {
      {"identical", {0, 0, 0, 0, 0, 0, 0, 0}, kNothing, 16, 0.0},
      {"at the threshold is alike", {16, 0x1000, 0x100000, 0, 0, 0, 0, 0}, kNothing, 16, 0.0},
      {"one over, in each channel", {17, 0x1100, 0x110000, 0, 0, 0, 0, 0}, kNothing, 16, 3.0 / 8.0},
      {"excluded pixels leave the count", {17, 17, 0, 0, 17, 0, 0, 0}, {0, 0, 2, 1}, 16, 1.0 / 6.0},
      {"an empty rectangle excludes nothing", {17, 0, 0, 0, 0, 0, 0, 0}, {3, 1, 1, 0}, 16, 1.0 / 8.0},
      {"everything excluded", {17, 17, 17, 17, 17, 17, 17, 17}, {0, 0, 4, 2}, 16, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each channel starts at 0x20, so adding up to 0x11 never carries into the next channel and a
    // delta changes only the one it is meant for.
    std::vector<uint32_t> a(8, 0x00202020), b(8);
    for (int i = 0; i < 8; ++i) b[size_t(i)] = a[size_t(i)] + c.delta[i];
    EXPECT_DOUBLE_EQ(DifferingFraction(a.data(), b.data(), 4, 2, c.exclude, c.threshold), c.expected);
    // Swapping the frames must not matter, because the differences are absolute.
    EXPECT_DOUBLE_EQ(DifferingFraction(b.data(), a.data(), 4, 2, c.exclude, c.threshold), c.expected);
  }
}

// Returns no bytes when reading fails and leaves width and height alone, so the caller's zeros
// make its size assertions fail.
std::vector<uint8_t> ReadRgb(const std::string& path, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  // The size depends on the format, so the format has to be set first.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *width = int(image.width);
  *height = int(image.height);
  return rgb;
}

TEST(WriteDiffImage, WritesTheAmplifiedDifferenceRowByRow) {
  const std::string path = testing::TempDir() + "frame_diff_test.png";
  const std::vector<uint32_t> a = {0x000000, 0x102030, 0x000000, 0x000000, 0x000000, 0x000000};
  const std::vector<uint32_t> b = {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x0100FF};
  ASSERT_TRUE(WriteDiffImage(path, a.data(), b.data(), 3, 2, RECT{0, 0, 1, 1}, 8));
  int w = 0, h = 0;
  const std::vector<uint8_t> rgb = ReadRgb(path, &w, &h);
  // Removed before the assertions, so a failing one leaves no file behind.
  std::remove(path.c_str());
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  // Pixel 0 is excluded and drawn dark blue. Pixel 1 differs by 16, 32 and 48, which times 8 gives
  // 128, 256 and 384, the last two clamped to 255. The last pixel differs by 1, 0 and 255, giving
  // 8, 0 and 255.
  const std::vector<uint8_t> expected = {0, 0, 64,  128, 255, 255, 0, 0, 0,
                                         0, 0, 0,   0,   0,   0,   8, 0, 255};
  EXPECT_EQ(rgb, expected);
}

TEST(WriteDiffImage, FailsWhereNothingCanBeWritten) {
  const uint32_t pixel = 0;
  EXPECT_FALSE(WriteDiffImage("/nonexistent-folder/diff.png", &pixel, &pixel, 1, 1, kNothing));
  EXPECT_FALSE(WriteFramePng("/nonexistent-folder/frame.png", &pixel, 1, 1));
  // A width of zero is refused before a file is opened, even though the folder itself exists.
  EXPECT_FALSE(WriteFramePng(testing::TempDir() + "empty.png", &pixel, 0, 1));
}

}  // namespace
