// The GIF animation writer. Each frame is dithered to the fixed palette and
// held until the next one gives its duration; then only the rectangle that
// differs from the frame last written goes out, its unchanged pixels
// transparent, drawn over what is already shown.
#include <algorithm>
#include <cstring>

#include "platform/host/animation_file.h"
#include "platform/host/gif_codec.h"

namespace host {
namespace {

struct Rect {
  int left, top, right, bottom;  // right and bottom exclusive; empty when left >= right
};

class GifWriter final : public AnimationWriter {
 public:
  explicit GifWriter(std::unique_ptr<AnimationFile> file) : file_(std::move(file)) {}
  bool AddFrame(const uint32_t* pixels, int width, int height, int32_t tick, std::string* error) override;
  bool Finish(int32_t tick, std::string* error) override;

 private:
  bool Begin(int width, int height, int32_t tick, std::string* error);
  bool WriteHeld(int64_t endTime, std::string* error);
  Rect Changed() const;
  void AppendFrame(const Rect& r, int delay);

  std::unique_ptr<AnimationFile> file_;
  int width_ = 0, height_ = 0;
  int32_t firstTick_ = 0;
  std::vector<uint8_t> shown_, held_, next_, rect_, bytes_;  // shown_: what a viewer sees so far
  bool anyHeld_ = false, anyShown_ = false, finished_ = false;
  int64_t heldTime_ = 0, writtenCentis_ = 0;
  LzwEncoder lzw_;
};

void Append16(std::vector<uint8_t>* out, int value) {
  out->push_back(static_cast<uint8_t>(value & 0xFF));
  out->push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

// Buffers sized once, at the first frame.
bool GifWriter::Begin(int width, int height, int32_t tick, std::string* error) {
  if (width > 65535 || height > 65535) {
    *error = "a GIF frame is at most 65535 pixels wide and high";
    return false;
  }
  width_ = width;
  height_ = height;
  firstTick_ = tick;
  const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
  shown_.assign(area, 0);
  held_.assign(area, 0);
  next_.assign(area, 0);
  rect_.assign(area, 0);
  bytes_.reserve(area * 2 + 1024);
  // Header, screen, the palette, and the loop-forever extension.
  static const uint8_t kLoop[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                                  'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
  bytes_.assign({'G', 'I', 'F', '8', '9', 'a'});
  Append16(&bytes_, width);
  Append16(&bytes_, height);
  bytes_.insert(bytes_.end(), {0xF7, 0x00, 0x00});  // global table of 256, 8-bit colour
  uint8_t palette[256 * 3];
  FillGifPalette(palette);
  bytes_.insert(bytes_.end(), palette, palette + sizeof palette);
  bytes_.insert(bytes_.end(), kLoop, kLoop + sizeof kLoop);
  return file_->Write(bytes_.data(), bytes_.size(), error);
}

bool GifWriter::AddFrame(const uint32_t* pixels, int width, int height, int32_t tick, std::string* error) {
  if (finished_) {
    *error = "the animation is finished";
    return false;
  }
  if (width_ == 0 && !Begin(width, height, tick, error)) return false;
  if (width != width_ || height != height_) {
    *error = "the frame size changed during the animation";
    return false;
  }
  int64_t time = 0;
  if (!TicksSince(firstTick_, tick, heldTime_, &time, error)) return false;
  DitherToPalette(pixels, width, height, next_.data());
  if (anyHeld_ && next_ == held_) return true;  // the held frame just lasts longer
  if (anyHeld_ && !WriteHeld(time, error)) return false;
  std::swap(held_, next_);
  heldTime_ = time;
  anyHeld_ = true;
  return true;
}

// Durations are rounded to hundredths at both ends, so they add up to the
// run's length; a frame left with none is superseded by the next.
bool GifWriter::WriteHeld(int64_t endTime, std::string* error) {
  const int64_t endCentis = (endTime + 5) / 10;
  const int64_t delay = std::min<int64_t>(endCentis - writtenCentis_, 65535);
  if (delay <= 0) return true;
  writtenCentis_ += delay;
  Rect r = Changed();
  if (r.left >= r.right) r = {0, 0, 1, 1};  // same as shown: one transparent pixel carries the time
  AppendFrame(r, static_cast<int>(delay));
  return file_->Write(bytes_.data(), bytes_.size(), error);
}

Rect GifWriter::Changed() const {
  if (!anyShown_) return {0, 0, width_, height_};
  Rect r{width_, height_, 0, 0};
  for (int y = 0; y < height_; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
    const uint8_t* a = held_.data() + row;
    const uint8_t* b = shown_.data() + row;
    if (std::memcmp(a, b, static_cast<size_t>(width_)) == 0) continue;
    int first = 0, last = width_ - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    r = {std::min(r.left, first), std::min(r.top, y), std::max(r.right, last + 1), y + 1};
  }
  return r;
}

void GifWriter::AppendFrame(const Rect& r, int delay) {
  const bool transparent = anyShown_;
  bytes_.clear();
  // Graphic control: keep what is shown under the frame, the delay, the transparent index.
  bytes_.insert(bytes_.end(), {0x21, 0xF9, 0x04, static_cast<uint8_t>(1 << 2 | (transparent ? 1 : 0))});
  Append16(&bytes_, delay);
  bytes_.insert(bytes_.end(), {kGifTransparent, 0x00, 0x2C});
  Append16(&bytes_, r.left);
  Append16(&bytes_, r.top);
  Append16(&bytes_, r.right - r.left);
  Append16(&bytes_, r.bottom - r.top);
  bytes_.push_back(0x00);  // the global palette, not interlaced
  size_t n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
    for (int x = r.left; x < r.right; ++x) {
      const uint8_t index = held_[row + static_cast<size_t>(x)];
      rect_[n++] = transparent && index == shown_[row + static_cast<size_t>(x)] ? kGifTransparent : index;
      shown_[row + static_cast<size_t>(x)] = index;
    }
  }
  lzw_.Encode(rect_.data(), n, &bytes_);
  anyShown_ = true;
}

bool GifWriter::Finish(int32_t tick, std::string* error) {
  if (finished_) return true;
  finished_ = true;
  if (!anyHeld_) {
    *error = "no frame to write";
    return false;
  }
  int64_t time = 0;
  if (!TicksSince(firstTick_, tick, heldTime_, &time, error)) return false;
  // The last frame is shown for at least a hundredth, even when the clock stood still.
  time = std::max(time, writtenCentis_ * 10 + 10);
  if (!WriteHeld(time, error)) return false;
  const uint8_t trailer = 0x3B;
  return file_->Write(&trailer, 1, error) && file_->Close(error);
}

}  // namespace

std::unique_ptr<AnimationWriter> MakeGifWriter(std::unique_ptr<AnimationFile> file) {
  return std::make_unique<GifWriter>(std::move(file));
}

}  // namespace host
