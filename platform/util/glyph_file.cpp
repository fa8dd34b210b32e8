// The glyph file: "MCGLYPH1", then little-endian 32-bit fields: pixel
// height, ascender, line height, family length and bytes; for each
// character 32..126 width, height, left, top, advance, mask offset; the
// coverage length and bytes.
#include "platform/util/glyph_file.h"

#include <cstring>

namespace {

constexpr char kMagic[8] = {'M', 'C', 'G', 'L', 'Y', 'P', 'H', '1'};
// The file does not store this count, so changing the character range changes the layout and
// existing files no longer parse.
constexpr int kGlyphCount = D3DXFont::kLastChar - D3DXFont::kFirstChar + 1;
constexpr uint32_t kMaxSide = 4096;  // as the rasteriser allows
constexpr uint32_t kMaxFamily = 1024;

// Shifting out the bytes gives the same order on any machine: 0x0102 is written as 02 01 00 00.
void Put(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A cursor over bytes it does not own. at_ never passes size_, so size_ - at_ cannot wrap, and a
// failed read leaves the position alone. A copy moves independently, which ParseGlyphs uses to
// look ahead.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U32(uint32_t* v) {
    if (size_ - at_ < 4) return false;
    *v = uint32_t(data_[at_]) | uint32_t(data_[at_ + 1]) << 8 | uint32_t(data_[at_ + 2]) << 16 |
         uint32_t(data_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  bool I32(int* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
  }
  const uint8_t* Bytes(size_t n) {
    // Comparing n with what remains avoids the overflow that at_ + n could have for a huge n.
    if (size_ - at_ < n) return nullptr;
    at_ += n;
    return data_ + at_ - n;
  }
  bool AtEnd() const { return at_ == size_; }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

bool Fail(std::string* error, const char* why) {
  *error = std::string("glyph file: ") + why;
  return false;
}

bool ReadGlyph(Reader* in, uint32_t coverageLimit, D3DXFont::Glyph* g) {
  uint32_t offset = 0;
  if (!in->I32(&g->width) || !in->I32(&g->height) || !in->I32(&g->left) || !in->I32(&g->top) || !in->I32(&g->advance) ||
      !in->U32(&offset))
    return false;
  g->offset = offset;
  // Negative sides are refused before the casts, which would make them huge positive numbers.
  if (g->width < 0 || g->height < 0 || uint32_t(g->width) > kMaxSide || uint32_t(g->height) > kMaxSide) return false;
  // The sum needs 64 bits: offset 0xFFFFFFF0 with an 8 by 4 mask would wrap to 16 in 32 bits and
  // seem to fit. An empty mask may start right at the end of the coverage.
  return uint64_t(offset) + uint64_t(g->width) * uint64_t(g->height) <= coverageLimit;
}

}  // namespace

std::string GlyphFileName(const std::string& faceName, int pixelHeight) {
  return faceName + "-" + std::to_string(pixelHeight) + ".glyphs";
}

// The order of the fields must stay in step with ParseGlyphs and ReadGlyph. Negative values such
// as a left offset of -1 are stored in two's complement, and I32 restores them.
std::vector<uint8_t> SerialiseGlyphs(const D3DXFont& font, const std::string& family, int pixelHeight) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  Put(&out, uint32_t(pixelHeight));
  Put(&out, uint32_t(font.ascender));
  Put(&out, uint32_t(font.lineHeight));
  Put(&out, uint32_t(family.size()));
  out.insert(out.end(), family.begin(), family.end());
  for (const D3DXFont::Glyph& g : font.glyphs) {
    for (int v : {g.width, g.height, g.left, g.top, g.advance}) Put(&out, uint32_t(v));
    Put(&out, g.offset);
  }
  Put(&out, uint32_t(font.coverage.size()));
  out.insert(out.end(), font.coverage.begin(), font.coverage.end());
  return out;
}

bool ParseGlyphs(const uint8_t* data, size_t size, D3DXFont* out, GlyphFileInfo* info, std::string* error) {
  Reader in(data, size);
  const uint8_t* magic = in.Bytes(sizeof kMagic);
  if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return Fail(error, "not a glyph file");
  uint32_t familySize = 0;
  GlyphFileInfo read;
  int ascender = 0, lineHeight = 0;
  if (!in.I32(&read.pixelHeight) || !in.I32(&ascender) || !in.I32(&lineHeight) || !in.U32(&familySize))
    return Fail(error, "cut short in its header");
  // Null stands for both a length above the limit and a name that runs past the end; an empty name
  // is accepted.
  const uint8_t* family = familySize <= kMaxFamily ? in.Bytes(familySize) : nullptr;
  if (!family) return Fail(error, "bad family name");
  read.family.assign(reinterpret_cast<const char*>(family), familySize);
  // The masks are checked against the coverage length, which follows them.
  const size_t glyphBytes = size_t(kGlyphCount) * 24;
  if (size < glyphBytes) return Fail(error, "cut short in its glyphs");
  // Each glyph takes six fields of four bytes, so 95 glyphs fill 2280 bytes. The copy skips them
  // to fetch the coverage length while in stays at the first glyph.
  Reader ahead = in;
  if (!ahead.Bytes(glyphBytes)) return Fail(error, "cut short in its glyphs");
  uint32_t coverageSize = 0;
  if (!ahead.U32(&coverageSize)) return Fail(error, "cut short before its coverage");
  // Glyphs are parsed into a local array so that a bad one leaves the caller's font untouched.
  D3DXFont::Glyph glyphs[kGlyphCount];
  for (D3DXFont::Glyph& g : glyphs)
    if (!ReadGlyph(&in, coverageSize, &g)) return Fail(error, "a glyph's mask lies outside the coverage");
  // Moves in past the length that ahead has already read, so this cannot fail.
  in.U32(&coverageSize);
  const uint8_t* coverage = in.Bytes(coverageSize);
  // Bytes left over after the coverage are refused as well as missing ones.
  if (!coverage || !in.AtEnd()) return Fail(error, "coverage length does not match the file");
  // The outputs are written only from here on, after the last check. The copy relies on the font's
  // array holding kGlyphCount glyphs.
  std::memcpy(out->glyphs, glyphs, sizeof glyphs);
  out->coverage.assign(coverage, coverage + coverageSize);
  out->ascender = ascender;
  out->lineHeight = lineHeight;
  *info = std::move(read);
  return true;
}
