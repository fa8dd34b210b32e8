// The glyph file the browser build reads: the desktop's rasterised overlay
// face comes back byte for byte, and a damaged file is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/util/d3dx8.h"
#include "platform/util/font.h"
#include "platform/util/glyph_file.h"
#include "platform/util/text_glyphs.h"

namespace {

struct Face {
  D3DXFont font;
  FontHandle handle;
};

// Rasterised once, as the desktop build does for the browser build.
const Face& OverlayFace() {
  static Face* face = [] {
    auto* f = new Face;
    Ref<StdFont> font = MakeRef<StdFont>();
    font->Name = "Verdana";
    font->Size = 12;
    Ref<IFont> view = font->QueryIFont();
    if (view->hFont()) {
      f->handle = *view->hFont();
      std::string error;
      EXPECT_TRUE(RasteriseGlyphs(f->handle, &f->font, &error)) << error;
    }
    return f;
  }();
  return *face;
}

bool SameGlyphs(const D3DXFont& a, const D3DXFont& b) {
  for (int i = 0; i <= D3DXFont::kLastChar - D3DXFont::kFirstChar; ++i) {
    const D3DXFont::Glyph &x = a.glyphs[i], &y = b.glyphs[i];
    if (x.width != y.width || x.height != y.height || x.left != y.left || x.top != y.top || x.advance != y.advance ||
        x.offset != y.offset)
      return false;
  }
  return a.coverage == b.coverage && a.ascender == b.ascender && a.lineHeight == b.lineHeight;
}

TEST(GlyphFile, RoundTripsTheOverlayFace) {
  const Face& face = OverlayFace();
  ASSERT_FALSE(face.font.coverage.empty());
  const std::vector<uint8_t> bytes = SerialiseGlyphs(face.font, face.handle.family, face.handle.pixelHeight);
  D3DXFont back;
  GlyphFileInfo info;
  std::string error;
  ASSERT_TRUE(ParseGlyphs(bytes.data(), bytes.size(), &back, &info, &error)) << error;
  EXPECT_TRUE(SameGlyphs(back, face.font));
  EXPECT_EQ(info.family, face.handle.family);
  EXPECT_EQ(info.pixelHeight, 16);
  EXPECT_EQ(GlyphFileName("Verdana", 16), "Verdana-16.glyphs");
}

TEST(GlyphFile, RefusesDamagedFiles) {
  const Face& face = OverlayFace();
  const std::vector<uint8_t> good = SerialiseGlyphs(face.font, face.handle.family, face.handle.pixelHeight);
  D3DXFont out;
  GlyphFileInfo info;
  std::string error;
  // Every shorter file, and one with a byte too many.
  for (size_t size = 0; size < good.size(); size += 7)
    EXPECT_FALSE(ParseGlyphs(good.data(), size, &out, &info, &error)) << size;
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(ParseGlyphs(longer.data(), longer.size(), &out, &info, &error));

  // A mask past the end of the coverage ('A' moved to its last byte).
  std::vector<uint8_t> moved = good;
  const size_t glyphs = 8 + 16 + face.handle.family.size();
  const size_t offsetField = glyphs + size_t('A' - D3DXFont::kFirstChar) * 24 + 20;
  const uint32_t last = uint32_t(face.font.coverage.size() - 1);
  std::memcpy(&moved[offsetField], &last, 4);  // the file is little-endian, as is this machine
  EXPECT_FALSE(ParseGlyphs(moved.data(), moved.size(), &out, &info, &error));
  EXPECT_NE(error.find("outside the coverage"), std::string::npos) << error;

  std::vector<uint8_t> renamed = good;
  renamed[0] = 'X';
  EXPECT_FALSE(ParseGlyphs(renamed.data(), renamed.size(), &out, &info, &error));
  EXPECT_TRUE(out.coverage.empty());  // nothing half-filled
}

}  // namespace
