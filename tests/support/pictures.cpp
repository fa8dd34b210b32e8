/*
 * Pictures are stored row after row, so the pixel at (x, y) sits at y * width + x throughout. A
 * caller captures a window's surface, compares it with a picture decoded from a file, and on a
 * mismatch has both written out with an amplified difference. The comparison and the difference
 * image use the same exclusion test and channel split, so the area one leaves out is the area the
 * other marks. The top byte of a word takes part in neither.
 */
#include "tests/support/pictures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/host/system.h"
#include "platform/util/file_read.h"
#include "platform/util/image.h"

namespace {

bool Inside(const RECT& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

int LargestChannelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
  return worst;
}

}  // namespace

Picture CapturePicture(const host::Window& window) {
  Picture p;
  p.width = window.SurfaceWidth();
  p.height = window.SurfaceHeight();
  if (window.Surface()) p.pixels.assign(window.Surface(), window.Surface() + size_t(p.width) * size_t(p.height));
  return p;
}

Picture CropPicture(const Picture& p, const RECT& r) {
  // The right edge is clamped from x0 up, not from 0, so the width can't go negative: on a picture
  // 3 wide, Left 5 and Right 4 both become 3 and the crop is empty.
  const int x0 = std::clamp<int>(r.Left, 0, p.width), x1 = std::clamp<int>(r.Right, x0, p.width);
  const int y0 = std::clamp<int>(r.Top, 0, p.height), y1 = std::clamp<int>(r.Bottom, y0, p.height);
  Picture out;
  out.width = x1 - x0;
  out.height = y1 - y0;
  for (int y = y0; y < y1; ++y) {
    const uint32_t* row = p.pixels.data() + size_t(y) * size_t(p.width);
    out.pixels.insert(out.pixels.end(), row + x0, row + x1);
  }
  return out;
}

void FillRect(Picture* p, const RECT& r, uint32_t value) {
  // Clamping the loop bounds keeps the writes inside the picture; a reversed rectangle runs no
  // iterations.
  for (int y = std::max<int>(r.Top, 0); y < std::min<int>(r.Bottom, p->height); ++y)
    for (int x = std::max<int>(r.Left, 0); x < std::min<int>(r.Right, p->width); ++x)
      p->pixels[size_t(y) * size_t(p->width) + size_t(x)] = value;
}

bool ReadPicture(const std::string& path, Picture* out, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string why;
  Image image;
  // Decoding runs only after a complete read, and `out` is not touched until both have succeeded,
  // so a failure leaves the caller's picture as it was.
  if (ReadWholeFile(path, &bytes, &why) != FileRead::kOk || !DecodeImage(bytes.data(), bytes.size(), &image, &why)) {
    *error = path + ": " + why;
    return false;
  }
  out->width = image.width;
  out->height = image.height;
  out->pixels = std::move(image.pixels);
  // Without this, whole words with alpha set would not equal the 0x00RRGGBB form.
  for (uint32_t& p : out->pixels) p &= 0x00FFFFFF;
  return true;
}

bool WritePicture(const std::string& path, const Picture& p, std::string* error) {
  std::string why;
  if (host::WritePng(path.c_str(), p.pixels.data(), p.width, p.height, &why)) return true;
  *error = path + ": " + why;
  return false;
}

PictureDifference ComparePictures(const Picture& actual, const Picture& expected, const RECT& exclude, int threshold) {
  PictureDifference d;
  if (actual.width != expected.width || actual.height != expected.height) {
    d.sizesDiffer = true;
    d.compared = d.differing = std::max(actual.pixels.size(), expected.pixels.size());
    d.largest = 255;
    return d;
  }
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      if (Inside(exclude, x, y)) continue;
      const size_t i = size_t(y) * size_t(actual.width) + size_t(x);
      const int worst = LargestChannelDifference(actual.pixels[i], expected.pixels[i]);
      ++d.compared;
      // A difference equal to the threshold counts as alike, and `largest` ignores it too: at
      // threshold 16, a worst channel of 16 leaves `largest` alone, while 17 is recorded.
      if (worst <= threshold) continue;
      ++d.differing;
      d.largest = std::max(d.largest, worst);
    }
  }
  return d;
}

Picture DifferenceImage(const Picture& a, const Picture& b, const RECT& exclude, int gain) {
  Picture d;
  d.width = a.width;
  d.height = a.height;
  d.pixels.assign(a.pixels.size(), 0);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const size_t i = size_t(y) * size_t(a.width) + size_t(x);
      if (Inside(exclude, x, y)) {
        d.pixels[i] = 0x000040;
        continue;
      }
      uint32_t c = 0;
      // The clamp also keeps a channel inside its eight bits: 40 levels apart at gain 8 is 320,
      // which would otherwise spill into the next channel.
      for (int shift : {16, 8, 0})
        c |= uint32_t(std::min(255, std::abs(Channel(a.pixels[i], shift) - Channel(b.pixels[i], shift)) * gain))
             << shift;
      d.pixels[i] = c;
    }
  }
  return d;
}

bool WriteDifferenceArtefacts(const std::string& dir, const std::string& stem, const Picture& actual,
                              const Picture& expected, const RECT& exclude, std::string* error) {
  std::error_code ec;
  // The error code is not examined here; a folder that can't be made shows as the first write
  // failing.
  std::filesystem::create_directories(dir, ec);
  const std::string base = dir + "/" + stem;
  if (!WritePicture(base + "_actual.png", actual, error)) return false;
  // The difference image indexes both pictures alike, so it needs one size; with no expected
  // picture, the actual one alone still counts as success.
  if (actual.width != expected.width || actual.height != expected.height || expected.pixels.empty()) return true;
  return WritePicture(base + "_expected.png", expected, error) &&
         WritePicture(base + "_diff.png", DifferenceImage(actual, expected, exclude), error);
}
