// JPEG through libjpeg-turbo, decoded straight to BGRA words (grey and
// colour; CMYK is refused). Its working memory is capped at what a
// progressive image of the announced size needs, so a small file cannot
// make it allocate more. Warnings (corrupt data, a file cut short) are
// silent: libjpeg fills in what is missing, as viewers show it. A
// progressive image may hold any number of scans, each a pass over every
// block (empty ones cost as much as full ones), so the progress monitor
// refuses a file past kMaxScans, as libjpeg's own tools can. Errors come by
// longjmp, so the functions that call it hold only plain data.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>  // needs size_t and FILE declared first

#include "platform/util/image_codecs.h"

namespace {

// Encoders write about ten scans for a colour image; 500 is far beyond any
// real progression and still decodes a large image in well under a second.
constexpr int kMaxScans = 500;

struct JpegJob {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool created = false;
};

void OnError(j_common_ptr info) {
  auto* job = reinterpret_cast<JpegJob*>(info->client_data);
  (*info->err->format_message)(info, job->message);
  std::longjmp(job->jump, 1);
}

void OnMessage(j_common_ptr) {}

void OnProgress(j_common_ptr info) {
  auto* job = reinterpret_cast<JpegJob*>(info->client_data);
  if (job->info.input_scan_number <= kMaxScans) return;
  std::snprintf(job->message, sizeof job->message, "more than %d scans", kMaxScans);
  std::longjmp(job->jump, 1);
}

bool ReadHeader(JpegJob* job, const uint8_t* data, size_t size) {
  job->info.err = jpeg_std_error(&job->errors);
  job->errors.error_exit = OnError;
  job->errors.output_message = OnMessage;
  job->info.client_data = job;
  if (setjmp(job->jump)) return false;
  jpeg_create_decompress(&job->info);
  job->created = true;
  job->progress.progress_monitor = OnProgress;
  job->info.progress = &job->progress;
  jpeg_mem_src(&job->info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&job->info, TRUE);
  job->info.out_color_space = JCS_EXT_BGRA;
  jpeg_calc_output_dimensions(&job->info);
  // Coefficients of every component in 16 bits (a progressive image holds
  // them all), and room for the tables and row buffers.
  const uint64_t pixels = uint64_t(job->info.output_width) * job->info.output_height;
  job->info.mem->max_memory_to_use = long(pixels * 2 * uint64_t(job->info.num_components) + (uint64_t(16) << 20));
  return true;
}

bool ReadPixels(JpegJob* job, uint8_t* pixels, size_t rowBytes) {
  if (setjmp(job->jump)) return false;
  jpeg_start_decompress(&job->info);
  if (job->info.output_components != 4) {
    std::snprintf(job->message, sizeof job->message, "unexpected output layout");
    return false;
  }
  while (job->info.output_scanline < job->info.output_height) {
    JSAMPROW row = pixels + size_t(job->info.output_scanline) * rowBytes;
    jpeg_read_scanlines(&job->info, &row, 1);
  }
  jpeg_finish_decompress(&job->info);
  return true;
}

struct JpegCleanup {
  JpegJob* job;
  ~JpegCleanup() {
    if (job->created) jpeg_destroy_decompress(&job->info);
  }
};

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Image* out, std::string* error, size_t maxBytes) {
  JpegJob job{};
  JpegCleanup cleanup{&job};
  if (!ReadHeader(&job, data, size)) return DecodeFailed(out, error, std::string("JPEG: ") + job.message);
  const uint32_t width = job.info.output_width, height = job.info.output_height;
  if (!ImageSizeAcceptable(int(std::min<uint32_t>(width, INT32_MAX)), int(std::min<uint32_t>(height, INT32_MAX)),
                           maxBytes))
    return DecodeFailed(out, error, TooLarge(width, height, maxBytes));
  // Every 8 x 8 block of the first component takes at least one bit: a file
  // too short for that would only decode to grey filling.
  if ((uint64_t(width) + 7) / 8 * ((uint64_t(height) + 7) / 8) > uint64_t(size) * 8)
    return DecodeFailed(out, error, TooShort(width, height, size));
  Image image;
  image.width = int(width);
  image.height = int(height);
  image.pixels.resize(size_t(width) * height);
  if (!ReadPixels(&job, reinterpret_cast<uint8_t*>(image.pixels.data()), size_t(width) * 4))
    return DecodeFailed(out, error, std::string("JPEG: ") + job.message);
  *out = std::move(image);
  return true;
}
