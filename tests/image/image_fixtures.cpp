/*
 * Builds small BMP, PNG and TGA files in memory by appending their bytes in file order, and JPEGs
 * through libjpeg. The encoders read pixel (x, y) at y * width + x with no bounds check, so
 * callers must pass width * height entries. Both palette bitmap builders start from one shared
 * header routine, and both PNG builders from another, so a header made to lie has the same layout
 * as a good one. The remaining code puts such files on disk, gives each test its own directory and
 * lists the sample images.
 */
#include "image_fixtures.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <fstream>
#include "tests/support/corpus.h"

namespace {

// Byte by byte: GCC 12 misreads inserts of short initialiser lists as overruns.
void PutLittleEndian(Bytes* b, uint32_t v, int bytes) {
  // Only the low `bytes` bytes are written: 0xFF102030 with 3 gives 30 20 10 and drops the alpha.
  for (int i = 0; i < bytes; ++i) b->push_back(uint8_t(v >> (8 * i)));
}
void Put16(Bytes* b, uint32_t v) { PutLittleEndian(b, v, 2); }
void Put32(Bytes* b, uint32_t v) { PutLittleEndian(b, v, 4); }
void Put32BigEndian(Bytes* b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b->push_back(uint8_t(v >> shift));
}

// The length counts the data alone, but the CRC covers the type as well, so both are joined in
// `body` first. Empty data still makes a 12-byte chunk.
void PngChunk(Bytes* png, const char* type, const Bytes& data) {
  Put32BigEndian(png, uint32_t(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png->insert(png->end(), body.begin(), body.end());
  Put32BigEndian(png, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

Bytes PngStart(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32BigEndian(&header, width);
  Put32BigEndian(&header, height);
  for (uint8_t v : {8, 6, 0, 0, 0}) header.push_back(v);  // 8-bit RGBA, no interlace
  PngChunk(&png, "IHDR", header);
  return png;
}

}  // namespace

Bytes EncodeBmp24(int width, int height, const std::vector<uint32_t>& pixels, bool topFirst) {
  // Rows are padded to a multiple of 4 bytes: width 3 needs 9 bytes and takes 12.
  const int rowBytes = (width * 3 + 3) & ~3;
  Bytes b = {'B', 'M'};
  // 54 is the 14-byte file header plus the 40-byte info header; a 3 x 2 image gives 54 + 12 * 2 =
  // 78.
  Put32(&b, uint32_t(54 + rowBytes * height));
  Put32(&b, 0);
  Put32(&b, 54);
  Put32(&b, 40);  // BITMAPINFOHEADER
  Put32(&b, uint32_t(width));
  Put32(&b, uint32_t(topFirst ? -height : height));  // negative: top row first
  Put16(&b, 1);
  Put16(&b, 24);
  for (int i = 0; i < 6; ++i) Put32(&b, 0);
  for (int row = 0; row < height; ++row) {
    // `row` counts in file order and `y` in `pixels`: bottom-up with height 2, the first row
    // written is y = 1.
    const int y = topFirst ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * width + x];
      PutLittleEndian(&b, p, 3);  // B, G, R
    }
    b.resize(b.size() + size_t(rowBytes - width * 3), 0);
  }
  return b;
}

namespace {

// A bitmap's file and info headers and its palette, for `pixelBytes` of
// pixels to follow; `compression` 0 (none), 1 or 2 (8- or 4-bit runs).
// `counted` writes the pixels' size and the palette's entries into the
// header, as run-length files must; plain ones may leave both 0.
Bytes BmpStart(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
               size_t pixelBytes, bool counted) {
  // Each palette entry takes 4 bytes, so four entries put the pixels at 54 + 16 = 70.
  const uint32_t pixelOffset = uint32_t(54 + 4 * palette.size());
  Bytes b = {'B', 'M'};
  Put32(&b, uint32_t(pixelOffset + pixelBytes));
  Put32(&b, 0);
  Put32(&b, pixelOffset);
  Put32(&b, 40);
  Put32(&b, uint32_t(width));
  // A negative height passes through the cast, so a caller can ask for a top-down header.
  Put32(&b, uint32_t(height));
  Put16(&b, 1);
  Put16(&b, uint32_t(bits));
  Put32(&b, compression);
  Put32(&b, counted ? uint32_t(pixelBytes) : 0);
  Put32(&b, 0);
  Put32(&b, 0);
  // In the format 0 stands for the full 2^bits entries, so with a shorter palette only the pixel
  // offset shows where it ends.
  Put32(&b, counted ? uint32_t(palette.size()) : 0);
  Put32(&b, 0);
  for (uint32_t entry : palette) Put32(&b, entry & 0xFFFFFF);
  return b;
}

}  // namespace

Bytes RunLengthBmp(int width, int height, int bits, const std::vector<uint32_t>& palette, const Bytes& runs) {
  // The runs are copied unchecked, so tests can pass broken ones.
  Bytes b = BmpStart(width, height, bits, bits == 8 ? 1 : 2, palette, runs.size(), true);
  b.insert(b.end(), runs.begin(), runs.end());
  return b;
}

Bytes EncodePngRgba(int width, int height, const std::vector<uint32_t>& pixels) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no row filter
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * width + x];
      // Rotates the alpha to the end: 0x80405060 becomes 0x40506080, written 40 50 60 80.
      Put32BigEndian(&raw, p << 8 | p >> 24);  // R, G, B, A
    }
  }
  // The bound covers the worst case; compress() then sets `packedSize` to the real length, and the
  // buffer is trimmed to it.
  uLongf packedSize = compressBound(uLong(raw.size()));
  Bytes packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
  packed.resize(packedSize);
  Bytes png = PngStart(uint32_t(width), uint32_t(height));
  PngChunk(&png, "IDAT", packed);
  PngChunk(&png, "IEND", {});
  return png;
}

// Comes to 33 bytes whatever size it claims: 8 of signature and a 25-byte IHDR chunk.
Bytes PngHeaderOnly(uint32_t width, uint32_t height) { return PngStart(width, height); }

Bytes PaletteBmp(int width, int height, int bits, const std::vector<uint32_t>& palette,
                 const std::vector<uint8_t>& indices) {
  // Rounds up to whole 32-bit words: 9 pixels of 1 bit take 4 bytes.
  const int rowBytes = (width * bits + 31) / 32 * 4;
  Bytes b = BmpStart(width, height, bits, 0, palette, size_t(rowBytes) * size_t(height), false);
  for (int row = 0; row < height; ++row) {
    const size_t start = b.size();
    b.resize(start + size_t(rowBytes), 0);
    const int y = height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const int bit = x * bits;
      // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0. An
      // index must fit in `bits`, or it spills into its neighbour. The OR relies on the row having
      // been zeroed.
      b[start + size_t(bit / 8)] |= uint8_t(indices[size_t(y) * width + x] << (8 - bits - bit % 8));
    }
  }
  return b;
}

Bytes WithEmptyScans(const Bytes& progressiveJpeg, int count) {
  // The input must end with the two-byte end marker, which is cut off here and put back after the
  // scans.
  Bytes out(progressiveJpeg.begin(), progressiveJpeg.end() - 2);    // up to the end marker
  const uint8_t scan[] = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 63, 0};  // component 1, tables 0, AC 1..63
  for (int i = 0; i < count; ++i) out.insert(out.end(), scan, scan + sizeof scan);
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

Bytes EncodeTga32(int width, int height, const std::vector<uint32_t>& pixels, bool topFirst) {
  // These 12 bytes and the 6 below make the 18-byte header, so an 8 x 8 file has 18 + 256 = 274
  // bytes.
  Bytes b(12, 0);  // no id, no colour map, origin 0
  b[2] = 2;        // uncompressed true colour
  Put16(&b, uint32_t(width));
  Put16(&b, uint32_t(height));
  b.push_back(32);
  b.push_back(topFirst ? 0x28 : 0x08);  // 8 alpha bits; bit 5: top row first
  for (int row = 0; row < height; ++row) {
    const int y = topFirst ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) Put32(&b, pixels[size_t(y) * width + x]);  // B, G, R, A
  }
  return b;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete on return.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test processes apart, the counter the directories within one
  // process.
  path_ = std::filesystem::temp_directory_path() /
          ("image_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  // An earlier process with the same id may have left files here.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::filesystem::path> SharedSampleImages() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // With an error code, a missing folder gives an end iterator, and so an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(test_support::CorpusDir(), ec)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".png") out.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes runs repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

Bytes EncodeJpeg(int width, int height, const std::vector<uint32_t>& pixels, JpegKind kind) {
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the buffer; it is ours to free() after the copy below.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  const bool grey = kind == JpegKind::kGrey;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Must follow the input colour space, from which the defaults are derived.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  if (kind == JpegKind::kProgressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(size_t(width) * 3);
  // jpeg_write_scanlines advances `next_scanline`, which ends the loop.
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(c.next_scanline) * size_t(width) + size_t(x)];
      const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
      if (grey)
        row[size_t(x)] = rgb[1];
      else
        std::copy(rgb, rgb + 3, &row[size_t(x) * 3]);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}
