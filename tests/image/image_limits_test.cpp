// Files whose headers promise more than their data holds: refused, or
// decoded to a picture made only of the file (never of leftover memory, so
// the same under any heap filling: ctest runs these under MALLOC_PERTURB_
// too), and never the cause of more memory or time than their data can use.
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/util/image.h"

namespace {

const std::vector<uint32_t> kTwoColours = {0xFF102030, 0xFFA0B0C0};

std::vector<uint32_t> Fill(size_t n, uint32_t texel) { return std::vector<uint32_t>(n, texel); }

TEST(LeftoverMemory, IndicesPastThePaletteTakeItsLastEntry) {
  const uint32_t a = kTwoColours[0], b = kTwoColours[1];
  const struct {
    const char* name;
    int width, bits;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"8-bit", 4, 8, kTwoColours, {0, 1, 2, 255}, {a, b, b, b}},
      {"4-bit", 3, 4, kTwoColours, {15, 1, 0}, {b, b, a}},
      {"1-bit, one entry", 9, 1, {a}, {1, 0, 1, 1, 0, 0, 1, 0, 1}, Fill(9, a)},
      {"8-bit, in range", 2, 8, kTwoColours, {1, 0}, {b, a}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> indices;
    for (int row = 0; row < 2; ++row) indices.insert(indices.end(), c.indices.begin(), c.indices.end());
    const Bytes file = PaletteBmp(c.width, 2, c.bits, c.palette, indices);
    Image image;
    std::string why;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image, &why)) << c.name << ": " << why;
    std::vector<uint32_t> expected = c.expected;
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(image.pixels, expected) << c.name;
  }
  Bytes noPalette = PaletteBmp(2, 2, 8, {}, {0, 0, 0, 0});
  Image image;
  std::string why;
  EXPECT_FALSE(DecodeImage(noPalette.data(), noPalette.size(), &image, &why));
  EXPECT_NE(why.find("no palette"), std::string::npos) << why;
}

TEST(LeftoverMemory, UncompressedTgaCutShortIsRefused) {
  const Bytes whole = EncodeTga32(8, 8, Fill(64, 0xFF336699), true);
  Image image;
  std::string why;
  ASSERT_TRUE(DecodeImage(whole.data(), whole.size(), &image, &why)) << why;
  for (size_t cut : {size_t(1), size_t(4), size_t(31), whole.size() - 19}) {
    const Bytes file(whole.begin(), whole.end() - cut);
    EXPECT_FALSE(DecodeImage(file.data(), file.size(), &image, &why)) << cut;
    EXPECT_NE(why.find("TGA of 8x8 needs 274 bytes; the file has " + std::to_string(file.size())), std::string::npos)
        << why;
  }
}

// Runs of two bytes give at most 255 pixels: a header claiming more is
// refused before its pixels are allocated (66 bytes once took 256 MiB).
TEST(DecodeLimits, RunLengthBitmapLargerThanItsRunsIsRefused) {
  const std::vector<uint32_t> palette = {0xFF000000, 0xFFFFFFFF};
  const Bytes bomb = RunLengthBmp(16384, 4096, 8, palette, {255, 1, 0, 1});
  Image image;
  std::string why;
  EXPECT_FALSE(DecodeImage(bomb.data(), bomb.size(), &image, &why));
  EXPECT_NE(why.find("image of 16384x4096 needs more than its"), std::string::npos) << why;
  const Bytes full = RunLengthBmp(510, 1, 8, palette, {255, 1, 255, 1});  // exactly what the runs encode
  ASSERT_TRUE(DecodeImage(full.data(), full.size(), &image, &why)) << why;
  EXPECT_EQ(image.pixels, Fill(510, 0xFFFFFFFF));
}

// Each scan is a pass over every block: a few hundred are more than any
// encoder writes, and thousands of empty ones once took most of a minute.
TEST(DecodeLimits, JpegWithThousandsOfScansIsRefused) {
  std::vector<uint32_t> pixels(32 * 16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  const Bytes progressive = EncodeJpeg(32, 16, pixels, JpegKind::kProgressive);
  const struct {
    int extraScans;
    bool decodes;
  } cases[] = {{0, true}, {400, true}, {600, false}, {11000, false}};
  for (const auto& c : cases) {
    const Bytes file = WithEmptyScans(progressive, c.extraScans);
    Image image;
    std::string why;
    EXPECT_EQ(DecodeImage(file.data(), file.size(), &image, &why), c.decodes) << c.extraScans << ": " << why;
    if (!c.decodes) {
      EXPECT_NE(why.find("more than 500 scans"), std::string::npos) << why;
    }
  }
}

}  // namespace
