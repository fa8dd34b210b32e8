// The two halves of a GIF frame's pixels: colour reduction to a fixed
// palette, and the LZW code stream. Internal to the host layer (the GIF
// writer), separate so that each can be tested from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// The palette: a 6 x 6 x 6 colour cube (levels 0, 51, ..., 255; index
// 36 r + 6 g + b), black after it, and the last entry for "unchanged".
constexpr int kGifCubeColours = 216;
constexpr uint8_t kGifTransparent = 255;
void FillGifPalette(uint8_t (&rgb)[256 * 3]);

// Ordered (8 x 8 Bayer) dithering of 0x00RRGGBB pixels into cube indices.
// The pattern is fixed to the pixel's place, so a part of the picture that
// does not change keeps the same indices from frame to frame. Colours on
// the cube's levels come out exact.
void DitherToPalette(const uint32_t* pixels, int width, int height, uint8_t* indices);

// GIF's variable-length LZW for 8-bit indices, written as the image data's
// sub-blocks (length byte, up to 255 bytes), ending with the empty block.
// Reuses its table and the output's capacity from one frame to the next.
class LzwEncoder {
 public:
  LzwEncoder();
  // Appends the minimum code size byte and the sub-blocks for `count` indices.
  void Encode(const uint8_t* indices, size_t count, std::vector<uint8_t>* out);

 private:
  void Reset();
  int Find(int prefix, uint8_t next) const;  // the code, or -1
  void Add(int prefix, uint8_t next, int code);
  void Put(int code);
  void FlushBlock();

  static constexpr int kSlots = 8192;  // a power of two above the 4096 codes
  std::vector<uint32_t> keys_;         // (prefix << 8 | next) + 1; 0 is free
  std::vector<uint16_t> codes_;
  std::vector<uint8_t>* out_ = nullptr;
  int codeSize_ = 9, maxCode_ = 0;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  uint8_t block_[255];
  int blockSize_ = 0;
};

}  // namespace host
