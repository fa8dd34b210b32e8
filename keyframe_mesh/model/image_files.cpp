#include "keyframe_mesh/model/image_files.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

void PutLittle(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string EncodeBmp(const RgbImage& image) {
  const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(image.height);
  constexpr uint32_t kHeaders = 14 + 40;
  std::string out;
  out.reserve(kHeaders + pixelBytes);
  out += "BM";
  PutLittle(&out, kHeaders + pixelBytes, 4);
  PutLittle(&out, 0, 4);         // reserved
  PutLittle(&out, kHeaders, 4);  // where the pixels start
  PutLittle(&out, 40, 4);        // BITMAPINFOHEADER
  PutLittle(&out, static_cast<uint32_t>(image.width), 4);
  PutLittle(&out, static_cast<uint32_t>(image.height), 4);  // positive: bottom row first
  PutLittle(&out, 1, 2);                                    // planes
  PutLittle(&out, 24, 2);                                   // bits per pixel
  PutLittle(&out, 0, 4);                                    // no compression
  PutLittle(&out, pixelBytes, 4);
  PutLittle(&out, 2835, 4);  // 72 dpi, both ways
  PutLittle(&out, 2835, 4);
  PutLittle(&out, 0, 4);  // no palette
  PutLittle(&out, 0, 4);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb& p = image.At(x, y);
      out.push_back(static_cast<char>(p.b));
      out.push_back(static_cast<char>(p.g));
      out.push_back(static_cast<char>(p.r));
    }
    out.append(rowBytes - static_cast<uint32_t>(image.width) * 3, '\0');
  }
  return out;
}

bool WritePng(const std::string& path, const RgbImage& image, std::string* error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return *error = "cannot create " + path, false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return *error = "out of memory for the PNG encoder", false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return *error = "cannot write " + path, false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(&image.pixels[static_cast<size_t>(y) * image.width]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) return *error = "cannot write " + path, false;
  return true;
}
