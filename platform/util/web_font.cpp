// Fonts in the browser build, which has neither fontconfig nor FreeType: the
// desktop build's rasterised glyphs, one file per face and size in the
// module's file system (see glyph_file.h). A face without its file is not
// found, as fontconfig would find nothing.
#include <cstdio>

#include "platform/util/file_read.h"
#include "platform/util/font.h"
#include "platform/util/glyph_file.h"
#include "platform/util/text_glyphs.h"

namespace {

constexpr const char* kGlyphFolder = "/fonts/";

}  // namespace

Ref<IFont> StdFont::QueryIFont() const {
  FontHandle handle;
  handle.pixelHeight = PixelHeightForPoints(Size);
  handle.file = kGlyphFolder + GlyphFileName(Name, handle.pixelHeight);
  handle.family = Name;
  FILE* file = handle.pixelHeight > 0 ? std::fopen(handle.file.c_str(), "rb") : nullptr;
  if (file) std::fclose(file);
  return MakeRef<IFont>(std::move(handle), file != nullptr);
}

bool RasteriseGlyphs(const FontHandle& handle, D3DXFont* out, std::string* error) {
  std::vector<uint8_t> bytes;
  const FileRead read = ReadWholeFile(handle.file, &bytes, error);
  if (read == FileRead::kMissing) *error = handle.file + ": no such file";
  if (read != FileRead::kOk) return false;
  GlyphFileInfo info;
  D3DXFont font;
  if (!ParseGlyphs(bytes.data(), bytes.size(), &font, &info, error)) return false;
  if (info.pixelHeight != handle.pixelHeight) {
    *error = handle.file + " holds glyphs of " + std::to_string(info.pixelHeight) + " pixels, not " +
             std::to_string(handle.pixelHeight);
    return false;
  }
  std::copy(std::begin(font.glyphs), std::end(font.glyphs), out->glyphs);
  out->coverage = std::move(font.coverage);
  out->ascender = font.ascender;
  out->lineHeight = font.lineHeight;
  return true;
}
