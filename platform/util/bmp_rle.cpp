// Run-length coded bitmaps: the header, the palette and the runs, every read
// checked against the bytes there are.
#include "platform/util/bmp_rle.h"

#include <algorithm>
#include <array>

#include "platform/util/image_codecs.h"

namespace {

constexpr size_t kFileHeader = 14, kInfoHeader = 40;
constexpr uint32_t kRle8 = 1, kRle4 = 2;

// Built byte by byte, low byte first, so neither alignment nor the host's byte order matters: 34
// 12 reads as 0x1234.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

struct Header {
  int width, height, bitsPerPixel;
  uint32_t pixelOffset, headerSize, paletteEntries;
};

// Reads up to byte 49 without a check, so IsRunLengthBmp must have accepted the data first.
Header ReadHeader(const uint8_t* data) {
  return {int(int32_t(U32(data + 18))),
          int(int32_t(U32(data + 22))),
          int(U16(data + 28)),
          U32(data + 10),
          U32(data + 14),
          U32(data + 46)};
}

// Walks the runs, writing palette colours into the image (rows top first).
class RunDecoder {
 public:
  RunDecoder(const Header& h, const std::array<uint32_t, 256>& palette, Image* image)
      : h_(h), palette_(palette), image_(image) {}

  // Stops at the end marker, above the top row, or when the bytes run out. None of these is an
  // error: pixels already written stay.
  void Decode(const uint8_t* p, const uint8_t* end) {
    const bool rle8 = h_.bitsPerPixel == 8;
    while (end - p >= 2 && y_ < h_.height) {
      const int count = p[0], value = p[1];
      p += 2;
      if (count > 0) {
        if (x_ >= h_.width) {  // past the right edge: nothing to write
          x_ += count;
          continue;
        }
        // At 4 bits the two nibbles alternate, high one first: count 5 with value 0x12 puts 1, 2,
        // 1, 2, 1.
        for (int i = 0; i < count; ++i) Put(rle8 ? value : (i & 1 ? value & 15 : value >> 4));
      } else if (value == 0) {  // end of line
        x_ = 0;
        ++y_;
      } else if (value == 1) {  // end of bitmap
        return;
      } else if (value == 2) {  // move right and up
        if (end - p < 2) return;
        x_ += p[0];
        y_ += p[1];
        p += 2;
      } else {  // `value` literal indices, padded to an even byte count
        // Five 4-bit indices take (5 + 1) / 2 = 3 bytes, then one byte of padding.
        const ptrdiff_t bytes = rle8 ? value : (value + 1) / 2;
        if (end - p < bytes) return;
        for (int i = 0; i < value; ++i) Put(rle8 ? p[i] : (i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4));
        p += bytes + (bytes & 1);
      }
    }
  }

 private:
  // The position advances even when nothing is written, so runs crossing the right edge are
  // clipped, not wrapped. Only an end of line or a move changes the row.
  void Put(int index) {
    if (x_ < h_.width && y_ < h_.height)
      image_->pixels[size_t(h_.height - 1 - y_) * size_t(h_.width) + size_t(x_)] = palette_[size_t(index)];
    ++x_;
  }

  const Header& h_;
  const std::array<uint32_t, 256>& palette_;
  Image* image_;
  int64_t x_ = 0, y_ = 0;  // y counts up from the bottom row
};

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

}  // namespace

bool IsRunLengthBmp(const uint8_t* data, size_t size) {
  if (!data || size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t compression = U32(data + 30);
  const uint32_t bits = U16(data + 28);
  // Depth and compression must agree: 8-bit runs with 8 bits per pixel, 4-bit runs with 4.
  return U32(data + 14) >= kInfoHeader && ((compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4));
}

bool DecodeRunLengthBmp(const uint8_t* data, size_t size, Image* out, std::string* error, size_t maxBytes) {
  *out = Image{};
  if (!IsRunLengthBmp(data, size)) return Fail(error, "not a run-length coded bitmap");
  const Header h = ReadHeader(data);
  if (h.width > 0 && h.height > 0 && ImageSizeAcceptable(h.width, h.height) &&
      !ImageSizeAcceptable(h.width, h.height, maxBytes))
    return Fail(error, TooLarge(h.width, h.height, maxBytes));
  if (!ImageSizeAcceptable(h.width, h.height))
    return Fail(error, "run-length bitmap of " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                           " is not a size we read (top-down runs are not allowed)");
  if (h.pixelOffset >= size || h.headerSize > size - kFileHeader)
    return Fail(error, "run-length bitmap header points past the end of the file");

  // A run of two bytes gives at most 255 pixels: runs too few for the
  // announced size would leave the picture to palette entry 0.
  if (uint64_t(h.width) * uint64_t(h.height) > uint64_t(size - h.pixelOffset) / 2 * 255)
    return Fail(error, TooShort(h.width, h.height, size));

  const size_t maxEntries = size_t(1) << h.bitsPerPixel;
  const size_t entries = h.paletteEntries == 0 ? maxEntries : std::min<size_t>(h.paletteEntries, maxEntries);
  const size_t paletteStart = kFileHeader + h.headerSize;
  if (entries * 4 > size - paletteStart) return Fail(error, "run-length bitmap palette is cut short");
  std::array<uint32_t, 256> palette;
  palette.fill(0xFF000000u);
  for (size_t i = 0; i < entries; ++i) palette[i] = 0xFF000000u | (U32(data + paletteStart + 4 * i) & 0xFFFFFFu);

  Image image;
  image.width = h.width;
  image.height = h.height;
  image.pixels.assign(size_t(h.width) * size_t(h.height), palette[0]);
  RunDecoder(h, palette, &image).Decode(data + h.pixelOffset, data + size);
  *out = std::move(image);
  return true;
}
