// DecodeImage: each format to A8R8G8B8 texels, refusals with a reason, and
// the shared sample images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "image_fixtures.h"
#include "platform/util/image.h"
#include "tests/support/corpus.h"

namespace {

// Distinct bytes in every channel, so a swapped channel or row shows.
const std::vector<uint32_t> kPixels3x2 = {0xFF102030, 0x80405060, 0x00708090,  //
                                          0xFFA0B0C0, 0x40D0E0F0, 0xC0010203};

// What a format without alpha should decode to: 0x80405060 becomes 0xFF405060. The parameter is a
// copy, so the shared constant stays as it is.
std::vector<uint32_t> Opaque(std::vector<uint32_t> pixels) {
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  return pixels;
}

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces make the end-of-stream iterator; a file that cannot be opened reads as no
  // bytes.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(DecodeImage, EachFormatGivesTheTexelsTopRowFirst) {
  // Files storing their rows in opposite orders share one expected picture, so a decoder that
  // ignored the order flag would fail one of each pair.
  const struct {
    const char* name;
    Bytes file;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"bmp 24-bit, bottom-up", EncodeBmp24(3, 2, kPixels3x2), Opaque(kPixels3x2)},
      {"bmp 24-bit, top row first (negative height)", EncodeBmp24(3, 2, kPixels3x2, true), Opaque(kPixels3x2)},
      {"png rgba", EncodePngRgba(3, 2, kPixels3x2), kPixels3x2},
      {"tga 32-bit, top row first", EncodeTga32(3, 2, kPixels3x2, true), kPixels3x2},
      {"tga 32-bit, bottom row first", EncodeTga32(3, 2, kPixels3x2, false), kPixels3x2},
  };
  for (const auto& c : cases) {
    Image image;
    std::string why;
    ASSERT_TRUE(DecodeImage(c.file.data(), c.file.size(), &image, &why)) << c.name << ": " << why;
    EXPECT_EQ(image.width, 3) << c.name;
    EXPECT_EQ(image.height, 2) << c.name;
    EXPECT_EQ(image.pixels, c.expected) << c.name;
  }
}

// Two colours side by side in blocks of 8 x 8: quality 100 keeps them within a
// level or two away from the edge between them.
std::vector<uint32_t> Blocks16x8() {
  std::vector<uint32_t> p(16 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) p[size_t(y * 16 + x)] = x < 8 ? 0xFFC04020 : 0xFF2080E0;
  return p;
}

// The largest gap in any single channel, alpha included: 0xFF102030 against 0xFF112E30 gives 14,
// from green. The channels become int before subtracting, since an unsigned difference would wrap.
int MaxChannelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  return most;
}

TEST(DecodeImage, JpegColourProgressiveAndGrey) {
  const std::vector<uint32_t> pixels = Blocks16x8();
  const struct {
    const char* name;
    JpegKind kind;
  } cases[] = {{"baseline", JpegKind::kBaseline}, {"progressive", JpegKind::kProgressive}, {"grey", JpegKind::kGrey}};
  for (const auto& c : cases) {
    const Bytes file = EncodeJpeg(16, 8, pixels, c.kind);
    Image image;
    std::string why;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image, &why)) << c.name << ": " << why;
    // The size checks are fatal because the loop below indexes `image.pixels` by the source's
    // pixel count.
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i % 16 >= 6 && i % 16 < 10) continue;  // colour is subsampled, so the edge between the blocks blends
      uint32_t want = pixels[i];
      // Grey files are encoded from green alone, so that value is expected in all three channels:
      // 0xFFC04020 gives 0xFF404040.
      if (c.kind == JpegKind::kGrey) want = 0xFF000000u | (want >> 8 & 0xFF) * 0x010101u;
      ASSERT_LE(MaxChannelDifference(image.pixels[i], want), 3)
          << c.name << " pixel " << i << std::hex << " " << image.pixels[i] << " " << want;
    }
  }
}

// Offset of the first marker `code` (0xFF code) in a JPEG.
size_t FindMarker(const Bytes& jpeg, uint8_t code) {
  // The search starts after the two-byte start marker, so 0 is never a match and can stand for
  // "not found".
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
  return 0;
}

// Huffman tables announcing more than 256 codes once made a decoder write
// past its tables; a frame too large for us must be refused before decoding.
TEST(DecodeImage, HostileJpegHeadersAreRefused) {
  const Bytes good = EncodeJpeg(16, 8, Blocks16x8(), JpegKind::kBaseline);
  Bytes manyCodes = good, huge = good, short_ = good;
  // The patches below are offsets from these two markers, so both must be found before anything is
  // written.
  const size_t dht = FindMarker(good, 0xC4), sof = FindMarker(good, 0xC0);
  ASSERT_NE(dht, 0u);
  ASSERT_NE(sof, 0u);
  // The code counts start 5 bytes in, after the marker (2), the segment length (2) and the table's
  // class and id (1).
  for (size_t k = 0; k < 16; ++k) manyCodes[dht + 5 + k] = 0xFF;  // 16 x 255 codes
  // After marker (2), length (2) and precision (1) come height and width, high byte first: 0x4E20
  // is 20000.
  huge[sof + 5] = 0x4E, huge[sof + 6] = 0x20;                     // height 20000
  huge[sof + 7] = 0x4E, huge[sof + 8] = 0x20;                     // width 20000
  // 8000 x 8000 has 1000 x 1000 blocks of 8 x 8 in brightness alone, while 1 KB holds only 8192
  // bits, fewer than one per block.
  short_[sof + 5] = 0x1F, short_[sof + 6] = 0x40;                 // 8000 x 8000 in under 1 KB
  short_[sof + 7] = 0x1F, short_[sof + 8] = 0x40;
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"more than 256 Huffman codes", manyCodes, "JPEG: "},
      {"20000 x 20000", huge, "image of 20000x20000 is too large"},
      {"more blocks than bits", short_, "image of 8000x8000 needs more than its"},
  };
  for (const auto& c : cases) {
    Image image;
    std::string why;
    EXPECT_FALSE(DecodeImage(c.file.data(), c.file.size(), &image, &why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    // A refused file must not leave a partly filled picture.
    EXPECT_TRUE(image.pixels.empty()) << c.name;
  }
}

// Run-length bitmaps: runs, literals, line ends, moves and the end mark.
const std::vector<uint32_t> kPalette = {0xFFFFFFFF, 0xFF102030, 0xFF405060, 0xFF708090};
// Safe to read here, because globals in one source file are initialised in the order they are
// defined.
const uint32_t kC0 = kPalette[0], kC1 = kPalette[1], kC2 = kPalette[2], kC3 = kPalette[3];

// The runs are byte pairs: a count and a value, or 0 and a code. Code 0 ends the line, 1 ends the
// bitmap, 2 is followed by a move right and up, and 3 or more announces that many literal pixels,
// padded to an even number of bytes. At 4 bits a run alternates the two nibbles of its value, so
// 5, 0x12 gives 1 2 1 2 1.
TEST(DecodeImage, RunLengthBitmaps) {
  const struct {
    const char* name;
    int width, height, bits;
    // The last two cases are malformed but must still decode. After a move of 200, 200 the run of
    // nine lands outside and changes nothing; a literal of 200 with two bytes left draws none of
    // them.
    Bytes runs;
    // Top row first, while runs start at the bottom, so the first run fills the end of this list.
    // Pixels that no run reaches are expected to be entry 0.
    std::vector<uint32_t> expected;
  } cases[] = {
      {"8-bit",
       4,
       3,
       8,
       {4, 1, 0, 0,               // bottom row: four of 1
        0, 3, 2, 3, 2, 0, 0, 0,   // literal 2 3 2, padded; the fourth pixel is skipped
        0, 2, 2, 0, 2, 3, 0, 1},  // move right 2, two of 3, end
       {kC0, kC0, kC3, kC3, kC2, kC3, kC2, kC0, kC1, kC1, kC1, kC1}},
      {"4-bit",
       5,
       2,
       4,
       {5, 0x12, 0, 0,              // alternating 1 2 1 2 1
        0, 5, 0x31, 0x23, 0x00, 0,  // literal nibbles 3 1 2 3 0, padded to even bytes
        0, 1},
       {kC3, kC1, kC2, kC3, kC0, kC1, kC2, kC1, kC2, kC1}},
      {"runs past the edge are cut, no end mark", 2, 2, 8, {255, 1, 0, 0, 0, 2, 200, 200, 9, 2}, {kC0, kC0, kC1, kC1}},
      {"literal cut short by the end of the file", 3, 1, 8, {1, 2, 0, 200, 1, 1}, {kC2, kC0, kC0}},
  };
  for (const auto& c : cases) {
    const Bytes file = RunLengthBmp(c.width, c.height, c.bits, kPalette, c.runs);
    Image image;
    std::string why;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image, &why)) << c.name << ": " << why;
    EXPECT_EQ(image.width, c.width) << c.name;
    EXPECT_EQ(image.pixels, c.expected) << c.name;
  }
}

TEST(DecodeImage, BadRunLengthHeadersFail) {
  Bytes cutPalette = RunLengthBmp(2, 2, 8, kPalette, {});
  // The headers take 54 bytes and the four entries 16, so 60 leaves one and a half entries.
  cutPalette.resize(60);
  // A negative height is valid for plain bitmaps only; the format requires run-length ones to be
  // bottom-up.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"too wide", RunLengthBmp(kMaxImageSide + 1, 1, 8, kPalette, {0, 1})},
      {"top-down", RunLengthBmp(2, -2, 8, kPalette, {0, 1})},
      {"palette cut short", cutPalette},
      {"no pixel data", RunLengthBmp(2, 2, 8, kPalette, {})},
  };
  for (const auto& c : cases) {
    Image image;
    std::string why;
    EXPECT_FALSE(DecodeImage(c.file.data(), c.file.size(), &image, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

TEST(DecodeImage, BadDataFailsWithAReason) {
  const Bytes png = EncodePngRgba(3, 2, kPixels3x2);
  // The 20 bytes are the whole IEND chunk (12), the IDAT checksum (4) and the last 4 bytes of the
  // packed data.
  const Bytes truncatedPng(png.begin(), png.end() - 20);
  Bytes hugeBmp = EncodeBmp24(1, 1, {0});
  // Width is stored at offset 18, low byte first, so a 1 in the third byte means 65536.
  hugeBmp[18] = 0x00, hugeBmp[19] = 0x00, hugeBmp[20] = 0x01;  // width 65536
  Bytes hollowTga = EncodeTga32(1, 1, {0}, true);              // then 6168 x 6168 in 22 bytes: 152 MB of pixels
  // Width is at bytes 12 and 13 and height at 14 and 15; 0x1818 is 6168.
  hollowTga[12] = hollowTga[14] = 0x18, hollowTga[13] = hollowTga[15] = 0x18;
  const Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 1, 2, 3};
  const struct {
    const char* name;
    Bytes file;
    const char* reasonMentions;
  } cases[] = {
      {"empty", {}, "no image data"},
      {"garbage", garbage, ""},
      {"truncated png", truncatedPng, ""},
      {"png too wide", PngHeaderOnly(kMaxImageSide + 1, 4), ""},
      {"png too many pixels", PngHeaderOnly(12000, 12000), "too large"},
      {"png larger than its bytes hold", PngHeaderOnly(8000, 8000), "8000x8000 needs more than its"},
      {"png header only", PngHeaderOnly(4, 4), ""},
      {"bmp too wide", hugeBmp, ""},
      {"tga larger than its bytes hold", hollowTga, "6168x6168 needs more than its"},
  };
  for (const auto& c : cases) {
    Image image;
    image.width = 7;  // a failure must leave nothing behind
    std::string why;
    EXPECT_FALSE(DecodeImage(c.file.data(), c.file.size(), &image, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    EXPECT_NE(why.find(c.reasonMentions), std::string::npos) << c.name << ": " << why;
    // Fails if the decoder returns early without resetting the 7 set above.
    EXPECT_EQ(image.width, 0) << c.name;
    EXPECT_TRUE(image.pixels.empty()) << c.name;
  }
  Image image;
  std::string why;
  // A null pointer must be refused even when the length claims there is data.
  EXPECT_FALSE(DecodeImage(nullptr, 100, &image, &why));
}

// A file cut anywhere either fails with a reason or, once the pixel data is
// complete, decodes to the whole image.
TEST(DecodeImage, EveryPrefixOfAPngFailsCleanlyOrIsComplete) {
  const Bytes png = EncodePngRgba(3, 2, kPixels3x2);
  // Starts with no bytes at all and stops one short of the whole file.
  for (size_t n = 0; n < png.size(); ++n) {
    const Bytes prefix(png.begin(), png.begin() + std::ptrdiff_t(n));
    Image image;
    std::string why;
    if (DecodeImage(prefix.data(), prefix.size(), &image, &why)) {
      // Success before the end is allowed, since the last 12 bytes are the IEND chunk and hold no
      // pixels. What must not happen is success with wrong or missing texels.
      EXPECT_EQ(image.pixels, kPixels3x2) << n << " bytes";
    } else {
      EXPECT_FALSE(why.empty()) << n << " bytes";
    }
  }
}

TEST(DecodeImage, JpegSample) {
  const std::filesystem::path path = test_support::CorpusDir() / "earth.jpg";
  MC_REQUIRE_CORPUS_FILE(path);
  const Bytes file = ReadAll(path);
  Image image;
  std::string why;
  ASSERT_TRUE(DecodeImage(file.data(), file.size(), &image, &why)) << why;
  EXPECT_GT(image.width, 1);
  EXPECT_GT(image.height, 1);
  ASSERT_EQ(image.pixels.size(), size_t(image.width) * image.height);
  // JPEG carries no alpha, so every texel must come out opaque. One texel that is not black is
  // enough to rule out a blank picture.
  bool allOpaque = true, someColour = false;
  for (uint32_t p : image.pixels) {
    allOpaque &= (p >> 24) == 0xFF;
    someColour |= (p & 0xFFFFFF) != 0;
  }
  EXPECT_TRUE(allOpaque);
  EXPECT_TRUE(someColour);
}

TEST(DecodeImage, SharedSamplesDecode) {
  const auto files = SharedSampleImages();
  // Without this, an empty or absent folder would pass with nothing decoded.
  ASSERT_FALSE(files.empty()) << "no sample images in " << test_support::CorpusDir();
  for (const auto& path : files) {
    const Bytes file = ReadAll(path);
    Image image;
    std::string why;
    // Not fatal, so one bad sample does not hide the results of those after it.
    EXPECT_TRUE(DecodeImage(file.data(), file.size(), &image, &why)) << path << ": " << why;
    EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height) << path;
  }
}

}  // namespace
