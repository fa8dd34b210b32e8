// Rasterises the printable ASCII glyphs of one face with FreeType, once, into
// 8-bit coverage bitmaps. FreeType is needed only while this runs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/util/text_glyphs.h"

namespace {

constexpr int kMaxPixelHeight = 1024;
constexpr unsigned kMaxGlyphSide = 4 * kMaxPixelHeight;

// Closes what RasteriseGlyphs opened on each of its return paths. The face goes first because
// FT_Done_FreeType also destroys the faces of its library; a handle that was not opened is still
// null and is skipped.
class FreeTypeFace {
 public:
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

std::string Reason(const std::string& what, FT_Error error) {
  // FT_Error_String gives null when FreeType was built without its error texts, so the number
  // stands in.
  const char* text = FT_Error_String(error);
  return what + ": " + (text ? text : "FreeType error " + std::to_string(error));
}

// 26.6 fixed point to whole pixels.
int Round26(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }
// Adding 63 carries even 1/64 of a pixel up: 641 (10 and 1/64) gives 11 here, while Round26 gives
// 10.
int Ceil26(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

// Row `r` from the top, whichever way the bitmap flows in memory.
const uint8_t* BitmapRow(const FT_Bitmap& bitmap, unsigned r) {
  const int pitch = bitmap.pitch;
  const unsigned stride = static_cast<unsigned>(pitch < 0 ? -pitch : pitch);
  // With a negative pitch the rows are taken as stored bottom first: for 3 rows and a pitch of -4,
  // row 0 is read at byte 8 and row 2 at byte 0.
  const unsigned fromStart = pitch < 0 ? bitmap.rows - 1 - r : r;
  return bitmap.buffer + size_t(fromStart) * stride;
}

// Appends the bitmap as coverage bytes; grey and one-bit bitmaps are
// understood, any other kind leaves the glyph blank.
void AppendCoverage(const FT_Bitmap& bitmap, D3DXFont::Glyph* glyph, std::vector<uint8_t>* coverage) {
  const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256;
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  // RasteriseOne has already set the bearings and advance, so a glyph that stops here, such as a
  // space without a bitmap, keeps its spacing.
  if ((!gray && !mono) || !bitmap.buffer || bitmap.width > kMaxGlyphSide || bitmap.rows > kMaxGlyphSide) return;
  glyph->width = static_cast<int>(bitmap.width);
  glyph->height = static_cast<int>(bitmap.rows);
  // The glyphs share one vector, so the offset must be taken before this glyph's bytes are added.
  // Rows go in without the pitch's padding: pixel (r, c) ends up at offset + r * width + c.
  glyph->offset = static_cast<uint32_t>(coverage->size());
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    const uint8_t* row = BitmapRow(bitmap, r);
    // One-bit rows keep their leftmost pixel in the highest bit: column 10 is byte 1 shifted right
    // by 5. A set bit becomes 255, full coverage.
    for (unsigned c = 0; c < bitmap.width; ++c)
      coverage->push_back(gray ? row[c] : ((row[c >> 3] >> (7 - (c & 7))) & 1) * 255);
  }
}

bool RasteriseOne(FT_Face face, int code, D3DXFont::Glyph* glyph, std::vector<uint8_t>* coverage, std::string* error) {
  // The slot's bitmap is overwritten by the next load, so it is copied out before returning. A
  // character the face lacks is no error here: FreeType loads the face's missing-glyph shape.
  const FT_Error e = FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
  if (e) {
    *error = Reason("cannot render character " + std::to_string(code), e);
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  glyph->left = slot->bitmap_left;
  glyph->top = slot->bitmap_top;
  glyph->advance = Round26(slot->advance.x);
  AppendCoverage(slot->bitmap, glyph, coverage);
  return true;
}

}  // namespace

bool RasteriseGlyphs(const FontHandle& handle, D3DXFont* out, std::string* error) {
  if (handle.pixelHeight < 1 || handle.pixelHeight > kMaxPixelHeight) {
    *error = "font size of " + std::to_string(handle.pixelHeight) + " pixels is out of range";
    return false;
  }
  FreeTypeFace ft;
  if (const FT_Error e = FT_Init_FreeType(&ft.library)) {
    *error = Reason("cannot start FreeType", e);
    return false;
  }
  if (const FT_Error e = FT_New_Face(ft.library, handle.file.c_str(), handle.faceIndex, &ft.face)) {
    *error = Reason("cannot open font file '" + handle.file + "'", e);
    return false;
  }
  // A width of 0 means the same as the height. The size must be set before any glyph is loaded or
  // the size metrics are read.
  if (const FT_Error e = FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(handle.pixelHeight))) {
    *error = Reason("cannot size font '" + handle.file + "' to " + std::to_string(handle.pixelHeight) + " pixels", e);
    return false;
  }
  // Glyphs and coverage are collected in locals and handed over only after the last character
  // succeeds, so a failure leaves `out` as it was.
  std::vector<uint8_t> coverage;
  D3DXFont::Glyph glyphs[D3DXFont::kLastChar - D3DXFont::kFirstChar + 1];
  for (int code = D3DXFont::kFirstChar; code <= D3DXFont::kLastChar; ++code)
    if (!RasteriseOne(ft.face, code, &glyphs[code - D3DXFont::kFirstChar], &coverage, error)) return false;

  const FT_Size_Metrics& metrics = ft.face->size->metrics;
  std::copy(std::begin(glyphs), std::end(glyphs), out->glyphs);
  out->coverage = std::move(coverage);
  out->ascender = Ceil26(metrics.ascender);
  out->lineHeight = Round26(metrics.height);
  return true;
}
