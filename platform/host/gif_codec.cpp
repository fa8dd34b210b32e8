/*
 * Turns a frame of 32-bit pixels into the image data of a GIF in two independent steps.
 * DitherToPalette looks each channel up in a table built at compile time and gives one cube index
 * per pixel; the encoder then replaces growing runs of indices by codes. Inside it, Encode drives
 * a hash table of known runs, whose codes Put packs into bits and FlushBlock hands to the output
 * in length-prefixed blocks. FillGifPalette supplies the colours those indices stand for.
 */
#include "platform/host/gif_codec.h"

#include <algorithm>
#include <array>

namespace host {
namespace {

constexpr int kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

// level[t][v]: channel value v at threshold t rounded to one of the six
// levels, floor(5 v / 255 + (t + 1/2) / 64).
using LevelTable = std::array<std::array<uint8_t, 256>, 64>;

// For v = 100, 5 v / 255 is about 1.96, so thresholds 0 to 2 give level 1 and 3 to 63 give level
// 2. Even v = 255 at t = 63 stays below 6, which keeps the indices within the cube.
constexpr LevelTable MakeLevels() {
  LevelTable table{};
  for (int t = 0; t < 64; ++t)
    for (int v = 0; v < 256; ++v) table[t][v] = static_cast<uint8_t>((v * 5 * 128 + (2 * t + 1) * 255) / (255 * 128));
  return table;
}

constexpr LevelTable kLevels = MakeLevels();

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kMaxCode = 4095;

}  // namespace

void FillGifPalette(uint8_t (&rgb)[256 * 3]) {
  for (int i = 0; i < 256; ++i) {
    const bool cube = i < kGifCubeColours;
    rgb[3 * i] = static_cast<uint8_t>(cube ? i / 36 * 51 : 0);
    rgb[3 * i + 1] = static_cast<uint8_t>(cube ? i / 6 % 6 * 51 : 0);
    rgb[3 * i + 2] = static_cast<uint8_t>(cube ? i % 6 * 51 : 0);
  }
}

void DitherToPalette(const uint32_t* pixels, int width, int height, uint8_t* indices) {
  for (int y = 0; y < height; ++y) {
    const int* row = kBayer[y & 7];
    const uint32_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    uint8_t* out = indices + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      const auto& level = kLevels[static_cast<size_t>(row[x & 7])];
      const uint32_t p = in[x];
      out[x] = static_cast<uint8_t>(level[p >> 16 & 0xFF] * 36 + level[p >> 8 & 0xFF] * 6 + level[p & 0xFF]);
    }
  }
}

LzwEncoder::LzwEncoder() : keys_(kSlots), codes_(kSlots) {}

void LzwEncoder::Encode(const uint8_t* indices, size_t count, std::vector<uint8_t>* out) {
  out_ = out;
  out_->push_back(8);  // minimum code size: 8-bit indices
  bits_ = 0;
  bitCount_ = 0;
  blockSize_ = 0;
  Reset();
  Put(kClearCode);
  // -1 marks empty input: only the clear and end codes are written.
  int prefix = count ? indices[0] : -1;
  for (size_t i = 1; i < count; ++i) {
    const uint8_t next = indices[i];
    const int code = Find(prefix, next);
    if (code >= 0) {
      prefix = code;
      continue;
    }
    Put(prefix);
    Add(prefix, next, ++maxCode_);
    // The decoder widens its codes one entry later than the table grows here.
    if (maxCode_ >= (1 << codeSize_) && codeSize_ < 12) ++codeSize_;
    // The clear code goes out at the current 12 bits before Reset returns to 9; the decoder drops
    // its table on reading it.
    if (maxCode_ == kMaxCode) {
      Put(kClearCode);
      Reset();
    }
    prefix = next;
  }
  if (prefix >= 0) Put(prefix);
  Put(kEndCode);
  if (bitCount_ > 0) {
    block_[blockSize_++] = static_cast<uint8_t>(bits_);
    bitCount_ = 0;
  }
  if (blockSize_ > 0) FlushBlock();
  out_->push_back(0);
}

void LzwEncoder::Reset() {
  std::fill(keys_.begin(), keys_.end(), 0u);
  codeSize_ = 9;
  maxCode_ = kEndCode;
}

int LzwEncoder::Find(int prefix, uint8_t next) const {
  const uint32_t key = (static_cast<uint32_t>(prefix) << 8 | next) + 1;
  // The shift leaves 13 bits, one of the 8192 slots. At most 3838 codes are added between resets,
  // so a free slot always ends the probe.
  for (uint32_t slot = (key * 2654435761u) >> 19;; slot = (slot + 1) & (kSlots - 1)) {
    if (keys_[slot] == key) return codes_[slot];
    if (keys_[slot] == 0) return -1;
  }
}

void LzwEncoder::Add(int prefix, uint8_t next, int code) {
  const uint32_t key = (static_cast<uint32_t>(prefix) << 8 | next) + 1;
  uint32_t slot = (key * 2654435761u) >> 19;
  while (keys_[slot] != 0) slot = (slot + 1) & (kSlots - 1);
  keys_[slot] = key;
  codes_[slot] = static_cast<uint16_t>(code);
}

void LzwEncoder::Put(int code) {
  // Fewer than 8 bits are pending here, so even a 12-bit code fits in the 32.
  bits_ |= static_cast<uint32_t>(code) << bitCount_;
  bitCount_ += codeSize_;
  while (bitCount_ >= 8) {
    block_[blockSize_++] = static_cast<uint8_t>(bits_);
    bits_ >>= 8;
    bitCount_ -= 8;
    if (blockSize_ == 255) FlushBlock();
  }
}

void LzwEncoder::FlushBlock() {
  out_->push_back(static_cast<uint8_t>(blockSize_));
  out_->insert(out_->end(), block_, block_ + blockSize_);
  blockSize_ = 0;
}

}  // namespace host
