// Writing pixels as an 8-bit PNG with libpng: frames (0x00RRGGBB, RGB) to
// files, and images (0xAARRGGBB, RGB or RGBA) into memory.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/host/rgb_rows.h"
#include "platform/host/system.h"

namespace host {
namespace {

// Everything libpng's longjmp may cross is trivially destructible.
// The bytes go to `file`, or when it is null to the end of `memory`.
struct PngJob {
  FILE* file;
  std::vector<uint8_t>* memory;
  const uint32_t* pixels;
  int width, height;
  bool alpha;
  // Borrowed from a vector in WritePng or EncodePng, outside the frames a jump unwinds. It is
  // sized for RGBA; an RGB row fills only the first width * 3 bytes.
  uint8_t* row;  // width * 4 bytes
  char message[200];
};

// libpng requires that an error handler never return. The text is copied into the job, cut to fit,
// and the jump lands at the setjmp in Encode.
void OnPngError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Our own writer, so a failed write says why (a full disk, an I/O error).
void WriteBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (!job->file) {
    job->memory->insert(job->memory->end(), data, data + n);
    return;
  }
  // png_error does not come back: the errno text travels through OnPngError into job->message.
  if (std::fwrite(data, 1, n, job->file) != n) png_error(png, std::strerror(errno));
}

void FlushBytes(png_structp png) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->file && std::fflush(job->file) != 0) png_error(png, std::strerror(errno));
}

// Shifts give the byte order PNG wants on any host: 0x80FF4020 becomes FF 40 20 80, alpha last.
void PackRgbaRow(const uint32_t* in, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, out += 4) {
    const uint32_t p = in[x];
    out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p), out[3] = uint8_t(p >> 24);
  }
}

bool Encode(PngJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(job->message, sizeof job->message, "out of memory");
    return false;
  }
  // Set before the first call that may raise an error. Neither png nor info changes after this
  // point, so both still hold valid values when the jump arrives.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, job, WriteBytes, FlushBytes);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job->width), static_cast<png_uint_32>(job->height), 8,
               job->alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < job->height; ++y) {
    // Rows lie tightly packed, with no pitch; the product is taken in size_t because it can exceed
    // an int.
    const uint32_t* in = job->pixels + static_cast<size_t>(y) * static_cast<size_t>(job->width);
    if (job->alpha)
      PackRgbaRow(in, job->row, job->width);
    else
      PackRgbRow(in, job->row, job->width);
    png_write_row(png, job->row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

bool WritePng(const char* path, const uint32_t* pixels, int width, int height, std::string* error) {
  if (!path || !*path) return Fail(error, "no file name");
  if (!pixels || width <= 0 || height <= 0) return Fail(error, std::string(path) + ": the image has no pixels");
  // Allocated before Open, so running out of memory here touches no file. The argument checks come
  // first for the same reason: a refused call does not truncate an existing image.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  OutputFile out;
  if (!out.Open(path)) return Fail(error, std::string("cannot open ") + path + ": " + std::strerror(errno));
  PngJob job{out.File(), nullptr, pixels, width, height, false, row.data(), {}};
  const bool encoded = Encode(&job);
  // Close runs only after a full encode, and buffered bytes may first fail to reach the disk
  // there. After a failed encode the file stays open for Discard.
  const bool closed = encoded && out.Close();
  if (closed) {
    if (error) error->clear();
    return true;
  }
  // Taken before Discard, whose system calls may change errno. A failed Close leaves its reason in
  // errno, a failed Encode in the message.
  const std::string why = encoded ? std::strerror(errno) : job.message;
  out.Discard();  // no half-written image left behind, where this run made the file
  return Fail(error, std::string("cannot write ") + path + ": " + why);
}

bool EncodePng(const uint32_t* pixels, int width, int height, bool alpha, std::vector<uint8_t>* out,
               std::string* error) {
  out->clear();
  if (!pixels || width <= 0 || height <= 0) return Fail(error, "the image has no pixels");
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  PngJob job{nullptr, out, pixels, width, height, alpha, row.data(), {}};
  if (Encode(&job)) return true;
  // Rows encoded before the error may already have been appended, so the caller gets an empty
  // vector rather than a truncated PNG.
  out->clear();
  return Fail(error, std::string("cannot encode PNG: ") + job.message);
}

}  // namespace host
