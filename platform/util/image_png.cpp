// PNG through libpng: every colour type and bit depth to 8-bit BGRA words
// (palette and transparency expanded, 16 bits cut to their high byte, grey
// widened, opaque alpha added), interlaced or not; gamma left as stored.
// libpng reports errors by longjmp, so the functions that call it hold only
// plain data, and the pixel buffer is allocated between the two stages.
#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/util/image_codecs.h"

namespace {

struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const uint8_t* data;
  size_t size, pos;
  char message[160];
};

void OnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (n > job->size - job->pos) png_error(png, "file cut short");
  std::memcpy(out, job->data + job->pos, n);
  job->pos += n;
}

// Header and transforms; the size as it will be decoded.
bool ReadHeader(PngJob* job, uint32_t* width, uint32_t* height) {
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, OnError, OnWarning);
  job->info = job->png ? png_create_info_struct(job->png) : nullptr;
  if (!job->info) {
    std::snprintf(job->message, sizeof job->message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_set_user_limits(job->png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_cache_max(job->png, 256);
  png_set_chunk_malloc_max(job->png, 8u << 20);
  png_set_read_fn(job->png, job, ReadBytes);
  png_read_info(job->png, job->info);
  png_set_expand(job->png);
  png_set_strip_16(job->png);
  png_set_gray_to_rgb(job->png);
  png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(job->png);
  png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  *width = png_get_image_width(job->png, job->info);
  *height = png_get_image_height(job->png, job->info);
  if (png_get_rowbytes(job->png, job->info) != size_t(*width) * 4) png_error(job->png, "unexpected row layout");
  return true;
}

bool ReadPixels(PngJob* job, png_bytepp rows) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_read_image(job->png, rows);
  png_read_end(job->png, nullptr);
  return true;
}

struct PngCleanup {
  PngJob* job;
  ~PngCleanup() { png_destroy_read_struct(&job->png, &job->info, nullptr); }
};

// Bits per pixel of a colour type at a bit depth, as the file stores them.
uint32_t StoredBits(uint8_t colourType, uint8_t depth) {
  const uint32_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  return channels * depth;
}

// The header chunk comes first: its size is checked before libpng reads on,
// against our limits and against what the file could hold (deflate packs at
// most 1032 bytes into one).
bool HeaderSizeAcceptable(const uint8_t* data, size_t size, size_t maxBytes, std::string* why) {
  if (size < 26 || std::memcmp(data + 12, "IHDR", 4) != 0) return true;  // libpng says what is wrong
  const auto u32 = [&](size_t at) {
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
  };
  const uint32_t width = u32(16), height = u32(20);
  if (!ImageSizeAcceptable(int(std::min<uint32_t>(width, INT32_MAX)), int(std::min<uint32_t>(height, INT32_MAX)),
                           maxBytes)) {
    *why = TooLarge(width, height, maxBytes);
    return false;
  }
  const uint64_t rowBytes = (uint64_t(width) * StoredBits(data[25], data[24]) + 7) / 8 + 1;
  if (rowBytes * height > uint64_t(size) * 1032) {
    *why = TooShort(width, height, size);
    return false;
  }
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error, size_t maxBytes) {
  std::string why;
  if (!HeaderSizeAcceptable(data, size, maxBytes, &why)) return DecodeFailed(out, error, why);
  PngJob job{};
  job.data = data;
  job.size = size;
  PngCleanup cleanup{&job};
  uint32_t width = 0, height = 0;
  if (!ReadHeader(&job, &width, &height)) return DecodeFailed(out, error, std::string("PNG: ") + job.message);
  if (!ImageSizeAcceptable(int(std::min<uint32_t>(width, INT32_MAX)), int(std::min<uint32_t>(height, INT32_MAX)),
                           maxBytes))
    return DecodeFailed(out, error, TooLarge(width, height, maxBytes));
  Image image;
  image.width = int(width);
  image.height = int(height);
  image.pixels.resize(size_t(width) * height);
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(&image.pixels[size_t(y) * width]);
  if (!ReadPixels(&job, rows.data())) return DecodeFailed(out, error, std::string("PNG: ") + job.message);
  *out = std::move(image);
  return true;
}
