// Converts an X window dump (xwd -root) to PNG and checks what it shows.
//
//   xwd_to_png IN.xwd OUT.png [--check scene|visible] [--bounds X0,Y0,X1,Y1]
//
// scene:   enough coloured pixels in the middle of the screen (a scene is drawn)
// visible: enough non-black pixels anywhere (something, e.g. a box, is shown)
// bounds:  the coloured pixels span this rectangle (end exclusive), give or
//          take two pixels of filtering: a known picture landed where expected
// Exit status: 0 passed, 1 the check failed, 2 unreadable input or bad usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/system.h"

namespace {

// Rows follow each other without padding, so pixel (x, y) is at y * width + x.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

// The dump's header: 25 big-endian 32-bit fields, then the window name.
enum Field {
  // The values are positions in the array of header fields, not byte offsets: field i starts at
  // byte 4 * i. Only the first 20 fields are named, so kFieldCount is set by hand to take in the
  // remaining five.
  kHeaderSize,
  kVersion,
  kFormat,
  kDepth,
  kWidth,
  kHeight,
  kXOffset,
  kByteOrder,
  kBitmapUnit,
  kBitOrder,
  kPad,
  kBitsPerPixel,
  kBytesPerLine,
  kVisualClass,
  kRedMask,
  kGreenMask,
  kBlueMask,
  kBitsPerRgb,
  kColormapEntries,
  kColourCount,
  kFieldCount = 25
};
constexpr uint32_t kZPixmap = 2, kTrueColor = 4, kDirectColor = 5, kColourEntrySize = 12;

// Assembles the value from single bytes, so neither the machine's byte order nor the alignment of
// `p` matters.
uint32_t Big32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// A mask's channel scaled to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // The loop below looks for the lowest set bit and would never find one in an empty mask.
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask >> shift & 1u)) ++shift;
  // For the mask 0xF800 the shift is 11 and the maximum 31, so a channel value of 16 becomes 16 *
  // 255 / 31 = 131, rounded down.
  const uint32_t max = mask >> shift, value = (pixel & mask) >> shift;
  return max ? value * 255u / max : 0u;
}

uint32_t ReadPixel(const uint8_t* p, int bytes, bool msbFirst) {
  uint32_t v = 0;
  // The first byte taken is the most significant. For the bytes 34 12 stored least significant
  // first, p[1] gives 0x1200 and p[0] adds 0x34, making 0x1234.
  for (int i = 0; i < bytes; ++i) v |= uint32_t{p[msbFirst ? i : bytes - 1 - i]} << (8 * (bytes - 1 - i));
  return v;
}

// Checks every size against the file before touching a pixel. The failing returns use the comma
// operator: they set the message, then return false, with `image` still untouched.
bool ParseXwd(const std::vector<uint8_t>& file, Image* image, std::string* error) {
  if (file.size() < kFieldCount * 4u) return *error = "shorter than a dump header", false;
  uint32_t h[kFieldCount];
  for (int i = 0; i < kFieldCount; ++i) h[i] = Big32(file.data() + 4 * i);
  if (h[kVersion] != 7 || h[kFormat] != kZPixmap) return *error = "not a version 7 ZPixmap dump", false;
  if (h[kVisualClass] != kTrueColor && h[kVisualClass] != kDirectColor) return *error = "not a true-colour dump", false;
  const uint32_t bpp = h[kBitsPerPixel];
  // These depths are whole bytes, so bpp / 8 is exact and a pixel fits the 32 bits ReadPixel
  // returns.
  if (bpp != 16 && bpp != 24 && bpp != 32) return *error = "unsupported bits per pixel", false;
  // Widened to 64 bits so that the products below can't wrap: a 32-bit pitch times at most 16384
  // rows stays under 2^46.
  const uint64_t width = h[kWidth], height = h[kHeight], pitch = h[kBytesPerLine];
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || pitch < width * (bpp / 8))
    return *error = "implausible image size", false;
  // The colour table lies between the header and the pixels, even in a true-colour dump, and has
  // to be skipped. The header size already includes the window name.
  const uint64_t start = uint64_t{h[kHeaderSize]} + uint64_t{h[kColourCount]} * kColourEntrySize;
  if (h[kHeaderSize] < kFieldCount * 4u || start + pitch * height > file.size())
    return *error = "the pixels run past the end of the file", false;

  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pixels.resize(width * height);
  const int bytes = static_cast<int>(bpp / 8);
  const bool msbFirst = h[kByteOrder] != 0;
  for (uint64_t y = 0; y < height; ++y)
    for (uint64_t x = 0; x < width; ++x) {
      // Rows are stepped by the pitch, which may be longer than the pixels in a row because of
      // padding.
      const uint32_t v = ReadPixel(file.data() + start + y * pitch + x * bytes, bytes, msbFirst);
      image->pixels[y * width + x] =
          Channel(v, h[kRedMask]) << 16 | Channel(v, h[kGreenMask]) << 8 | Channel(v, h[kBlueMask]);
    }
  return true;
}

bool Coloured(uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
  // The first condition drops near-black, the second drops greys and white: 0x404040 has a spread
  // of 0 and fails, 0x400000 has 64 and passes.
  return hi >= 48 && hi - lo >= 32;
}

// The share of pixels passing `test` within the given rectangle.
template <typename Test>
double Share(const Image& image, int x0, int y0, int x1, int y1, Test test) {
  long hits = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) hits += test(image.pixels[static_cast<size_t>(y) * image.width + x]);
  return static_cast<double>(hits) / (static_cast<double>(x1 - x0) * (y1 - y0));
}

struct Rect {
  int x0, y0, x1, y1;
};

// The smallest rectangle holding every coloured pixel; empty (x1 <= x0) if none.
Rect ColouredBounds(const Image& image) {
  // Starts inside out, so the first hit sets all four sides: a pixel at (5, 7) gives 5,7-6,8. The
  // far sides are one past the pixel.
  Rect r{image.width, image.height, 0, 0};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (Coloured(image.pixels[static_cast<size_t>(y) * image.width + x])) {
        r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x + 1), std::max(r.y1, y + 1)};
      }
  return r;
}

bool CheckBounds(const Image& image, const Rect& want) {
  const Rect got = ColouredBounds(image);
  std::printf("xwd_to_png: coloured pixels span %d,%d-%d,%d (expected %d,%d-%d,%d)\n", got.x0, got.y0, got.x1, got.y1,
              want.x0, want.y0, want.x1, want.y1);
  auto near = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
  return near(got.x0, want.x0) && near(got.y0, want.y0) && near(got.x1, want.x1) && near(got.y1, want.y1);
}

// Expects `kind` to be one of the two names ParseOptions lets through; whatever is not "scene" is
// checked as "visible".
bool CheckContent(const Image& image, const std::string& kind) {
  const int w = image.width, h = image.height;
  if (kind == "scene") {
    // The middle half of each side: on a 640x480 screen that is 320x240, or 76800 pixels, of which
    // 2304 must be coloured.
    const double share = Share(image, w / 4, h / 4, w * 3 / 4, h * 3 / 4, Coloured);
    std::printf("xwd_to_png: %.1f%% of the middle of the screen is coloured (needs 3%%)\n", share * 100);
    return share >= 0.03;
  }
  const double share = Share(image, 0, 0, w, h, [](uint32_t c) { return c != 0; });
  std::printf("xwd_to_png: %.1f%% of the screen is not black (needs 1%%)\n", share * 100);
  return share >= 0.01;
}

struct Options {
  const char* in = nullptr;
  const char* out = nullptr;
  std::string check;  // empty: none
  // A flag of its own, because no value of `bounds` is set aside to mean "not given".
  bool bounded = false;
  Rect bounds{};
};

bool ParseOptions(int argc, char** argv, Options* o) {
  if (argc < 3) return false;
  o->in = argv[1];
  o->out = argv[2];
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--check") == 0) {
      o->check = argv[i + 1];
      if (o->check != "scene" && o->check != "visible") return false;
    } else if (std::strcmp(argv[i], "--bounds") == 0) {
      Rect& b = o->bounds;
      char end = 0;
      // The trailing %c catches leftovers: "1,2,3,4x" converts five items and is refused, as is
      // anything with fewer than four numbers.
      if (std::sscanf(argv[i + 1], "%d,%d,%d,%d%c", &b.x0, &b.y0, &b.x1, &b.y1, &end) != 4) return false;
      o->bounded = true;
    } else {
      return false;
    }
  }
  // The program name, two files and pairs of option and value make an odd count. An even one means
  // the last option lacks its value, which the loop above passed over.
  return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: xwd_to_png IN.xwd OUT.png [--check scene|visible] [--bounds X0,Y0,X1,Y1]\n");
    return 2;
  }
  std::ifstream in(options.in, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "xwd_to_png: cannot open %s\n", options.in);
    return 2;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Image image;
  std::string error;
  if (!ParseXwd(file, &image, &error)) {
    std::fprintf(stderr, "xwd_to_png: %s: %s\n", options.in, error.c_str());
    return 2;
  }
  // Written before the checks, so the picture is there to look at when one of them fails.
  if (!host::WritePng(options.out, image.pixels.data(), image.width, image.height, &error)) {
    std::fprintf(stderr, "xwd_to_png: %s\n", error.c_str());
    return 2;
  }
  bool pass = options.check.empty() || CheckContent(image, options.check);
  // CheckBounds stands first so that it runs and prints its measurements even when the content
  // check has already failed.
  if (options.bounded) pass = CheckBounds(image, options.bounds) && pass;
  return pass ? 0 : 1;
}
