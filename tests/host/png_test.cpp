// Frames written as PNG files read back as the same pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/host/system.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Writes small frames with host::WritePng into a scratch folder and checks what lands on disk,
// decoding it with libpng rather than with the host code. The fixture gives each test its own
// empty folder, and ReadRgb turns a file back into 0x00RRGGBB pixels for comparison. The tests
// cover the pixel round trip, the checksum, overwriting an existing file, and failures with their
// messages.
class PngFile : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        test_support::ScratchPath("png_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers of a run that ended before TearDown would otherwise count as this run's files.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // 0x00RRGGBB per pixel; empty when libpng cannot read the file as 8-bit RGB.
  static std::vector<uint32_t> ReadRgb(const fs::path& path, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Taken before the format is overwritten below: libpng converts on request, so without this a
    // grey or RGBA file would pass as RGB.
    const bool rgb8 = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    // The size follows from the format just requested, three bytes per pixel with no row padding,
    // so the format must be set first.
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) || !rgb8) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    std::vector<uint32_t> pixels(bytes.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
    return pixels;
  }

  fs::path dir_;
};

TEST_F(PngFile, RoundTripsEveryPixel) {
  constexpr int kWidth = 7, kHeight = 3;  // odd width: rows are not word-sized
  std::vector<uint32_t> pixels(kWidth * kHeight);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x0B1F37u) & 0xFFFFFFu;
  pixels[0] = 0xFF000000u | 0x123456u;  // the unused top byte is not written
  const fs::path path = dir_ / "frame.png";
  // A successful write has to clear the message, not merely leave it alone.
  std::string error = "stale";
  ASSERT_TRUE(host::WritePng(path.c_str(), pixels.data(), kWidth, kHeight, &error)) << error;
  EXPECT_TRUE(error.empty());

  int width = 0, height = 0;
  const std::vector<uint32_t> back = ReadRgb(path, &width, &height);
  // ReadRgb leaves both sizes at 0 when it fails, so an unreadable file stops the test here.
  ASSERT_EQ(width, kWidth);
  ASSERT_EQ(height, kHeight);
  pixels[0] = 0x123456u;
  EXPECT_EQ(back, pixels);
}

// The checksum that compares frames across builds covers the bytes the file
// holds, top row first.
TEST_F(PngFile, ChecksumIsTheCrcOfTheWrittenBytes) {
  constexpr int kWidth = 5, kHeight = 3;
  std::vector<uint32_t> pixels(kWidth * kHeight);
  // Every top byte is set, so a checksum that took in the unused byte would not match the file's.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x1D3A57u);
  const fs::path path = dir_ / "frame.png";
  ASSERT_TRUE(host::WritePng(path.c_str(), pixels.data(), kWidth, kHeight, nullptr));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr));
  // Covers 5 * 3 * 3 = 45 bytes, in the order red, green, blue.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  EXPECT_EQ(host::RgbCrc32(pixels.data(), kWidth, kHeight), crc);
  pixels[kWidth] ^= 1;  // the second row's first blue bit
  EXPECT_NE(host::RgbCrc32(pixels.data(), kWidth, kHeight), crc);
}

TEST_F(PngFile, RewritesAnExistingFile) {
  const fs::path path = dir_ / "frame.png";
  // The second frame is the smaller one, so anything kept from the first would show up in size or
  // pixels.
  const uint32_t big[4] = {1, 2, 3, 4}, small = 0xABCDEF;
  ASSERT_TRUE(host::WritePng(path.c_str(), big, 2, 2, nullptr));
  ASSERT_TRUE(host::WritePng(path.c_str(), &small, 1, 1, nullptr));
  int width = 0, height = 0;
  EXPECT_EQ(ReadRgb(path, &width, &height), std::vector<uint32_t>{0xABCDEF});
}

TEST_F(PngFile, FailsWithAReason) {
  const uint32_t pixel = 0;
  const std::string missing = (dir_ / "no_such_dir" / "frame.png").string();
  const std::string plain = (dir_ / "frame.png").string();
  struct Case {
    const char* name;
    const char* path;
    const uint32_t* pixels;
    int width, height;
    const char* mention;  // the error names this
  };
  const Case cases[] = {
      {"missing directory", missing.c_str(), &pixel, 1, 1, "no_such_dir"},
      {"no pixels", plain.c_str(), nullptr, 1, 1, "frame.png"},
      {"no width", plain.c_str(), &pixel, 0, 1, "frame.png"},
      {"negative height", plain.c_str(), &pixel, 1, -2, "frame.png"},
      {"empty path", "", &pixel, 1, 1, "name"},
      {"null path", nullptr, &pixel, 1, 1, "name"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(host::WritePng(c.path, c.pixels, c.width, c.height, &error)) << c.name;
    EXPECT_NE(error.find(c.mention), std::string::npos) << c.name << ": " << error;
    // The reason is optional: the same failure must be reported by the return value alone.
    EXPECT_FALSE(host::WritePng(c.path, c.pixels, c.width, c.height, nullptr)) << c.name;
  }
  // Three cases aim bad frames at this path; they must be refused without leaving a file behind.
  EXPECT_FALSE(fs::exists(plain));
}

}  // namespace
