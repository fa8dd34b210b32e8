// The WebP animation writer: libwebp's animation encoder, every frame
// lossless (full colour, exact pixels), assembled and written at Finish.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>

#include "platform/host/animation_file.h"

namespace host {
namespace {

class WebpWriter final : public AnimationWriter {
 public:
  explicit WebpWriter(std::unique_ptr<AnimationFile> file) : file_(std::move(file)) { WebPPictureInit(&picture_); }
  ~WebpWriter() override {
    if (encoder_) WebPAnimEncoderDelete(encoder_);
    WebPPictureFree(&picture_);
  }
  bool AddFrame(const uint32_t* pixels, int width, int height, int32_t tick, std::string* error) override;
  bool Finish(int32_t tick, std::string* error) override;

 private:
  bool Begin(int width, int height, int32_t tick, std::string* error);
  bool Failed(const char* what, std::string* error) const;

  std::unique_ptr<AnimationFile> file_;
  WebPAnimEncoder* encoder_ = nullptr;
  WebPPicture picture_;
  WebPConfig config_;
  int32_t firstTick_ = 0;
  int64_t lastTime_ = 0;
  bool finished_ = false;
};

// The encoder and the picture are made once, at the first frame's size.
bool WebpWriter::Begin(int width, int height, int32_t tick, std::string* error) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_)) {
    *error = "libwebp: version mismatch";
    return false;
  }
  options.anim_params.loop_count = 0;  // forever
  // Lossless: lossy sub-frames leave ghosts of thin lines (the wireframe)
  // behind them. Method 2 at 75 encodes twice as fast as the default 4 and
  // comes out no larger on these scenes.
  config_.lossless = 1;
  config_.quality = 75;  // for lossless: effort, not loss
  config_.method = 2;
  encoder_ = WebPAnimEncoderNew(width, height, &options);
  picture_.use_argb = 1;
  picture_.width = width;
  picture_.height = height;
  if (!encoder_ || !WebPPictureAlloc(&picture_)) {
    *error = "libwebp: out of memory";
    return false;
  }
  firstTick_ = tick;
  return true;
}

bool WebpWriter::AddFrame(const uint32_t* pixels, int width, int height, int32_t tick, std::string* error) {
  if (finished_) {
    *error = "the animation is finished";
    return false;
  }
  if (!encoder_ && !Begin(width, height, tick, error)) return false;
  if (width != picture_.width || height != picture_.height) {
    *error = "the frame size changed during the animation";
    return false;
  }
  int64_t time = 0;
  if (!TicksSince(firstTick_, tick, lastTime_, &time, error)) return false;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = picture_.argb + static_cast<size_t>(y) * static_cast<size_t>(picture_.argb_stride);
    const uint32_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | in[x];
  }
  lastTime_ = time;
  if (!WebPAnimEncoderAdd(encoder_, &picture_, static_cast<int>(time), &config_)) return Failed("frame", error);
  return true;
}

bool WebpWriter::Finish(int32_t tick, std::string* error) {
  if (finished_) return true;
  finished_ = true;
  if (!encoder_) {
    *error = "no frame to write";
    return false;
  }
  int64_t time = 0;
  if (!TicksSince(firstTick_, tick, lastTime_, &time, error)) return false;
  // A last frame needs some time to be shown at all.
  if (time == lastTime_) ++time;
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(time), nullptr) ||
      !WebPAnimEncoderAssemble(encoder_, &data))
    return Failed("assembly", error);
  const bool written = file_->Write(data.bytes, data.size, error);
  WebPDataClear(&data);
  return written && file_->Close(error);
}

bool WebpWriter::Failed(const char* what, std::string* error) const {
  const char* why = WebPAnimEncoderGetError(encoder_);
  *error = std::string("libwebp ") + what + ": " + (why && *why ? why : "failed");
  return false;
}

}  // namespace

std::unique_ptr<AnimationWriter> MakeWebpWriter(std::unique_ptr<AnimationFile> file) {
  return std::make_unique<WebpWriter>(std::move(file));
}

}  // namespace host
