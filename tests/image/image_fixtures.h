// Small image files written byte by byte, and a scratch directory, for the
// image and texture tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Pixels are 0xAARRGGBB, rows top to bottom.
Bytes EncodeBmp24(int width, int height, const std::vector<uint32_t>& pixels, bool topFirst = false);  // alpha dropped
Bytes EncodePngRgba(int width, int height, const std::vector<uint32_t>& pixels);
Bytes EncodeTga32(int width, int height, const std::vector<uint32_t>& pixels, bool topFirst);
// A JPEG of quality 100 through libjpeg (alpha dropped; grey takes green).
enum class JpegKind { kBaseline, kProgressive, kGrey };
Bytes EncodeJpeg(int width, int height, const std::vector<uint32_t>& pixels, JpegKind kind);
// A run-length coded bitmap (bits 8 or 4) with the given palette and runs.
Bytes RunLengthBmp(int width, int height, int bits, const std::vector<uint32_t>& palette, const Bytes& runs);
// An uncompressed bitmap of palette indices (bits 1, 4 or 8), one index per
// pixel, rows top first; the palette holds exactly the entries given.
Bytes PaletteBmp(int width, int height, int bits, const std::vector<uint32_t>& palette,
                 const std::vector<uint8_t>& indices);
// A JPEG with `count` more scans before its end, each empty (a repeat of the
// first component's AC scan with no data), as a hostile file holds them.
Bytes WithEmptyScans(const Bytes& progressiveJpeg, int count);
// A PNG signature and header chunk claiming the size, with no pixel data.
Bytes PngHeaderOnly(uint32_t width, uint32_t height);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

// A fresh directory under the system's temporary one, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

 private:
  std::filesystem::path path_;
};

// The sample images beside the real-world meshes (BMP, JPEG, PNG, any case);
// empty when the folder is absent.
std::vector<std::filesystem::path> SharedSampleImages();
