/*
 * Identifies a font by family, file name, revision and size, and stores that identity as a text
 * file of key and value lines. DescribeFont fills a record from a live font handle, asking
 * FreeType for the revision. WriteFontRecord and ReadFontRecord share the four keys, so a key
 * changed in one must change in the other.
 */
#include "tests/golden/overlay_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// FreeType calls return zero on success, hence the negated test on FT_New_Face. The revision is a
// 16.16 fixed-point number: 0x00018000 / 65536 gives "1.500". A font that cannot be opened, or has
// no such table, gives an empty string.
std::string Revision(const FontHandle& font) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) return "";
  std::string revision;
  FT_Face face = nullptr;
  if (!FT_New_Face(library, font.file.c_str(), font.faceIndex, &face)) {
    // The table belongs to the face, so it must be read before FT_Done_Face.
    if (const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD))) {
      char text[32];
      std::snprintf(text, sizeof text, "%.3f", double(head->Font_Revision) / 65536.0);
      revision = text;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return revision;
}

}  // namespace

std::string FontRecord::Describe() const {
  if (file.empty()) return "no font";
  return family + " (" + file + ", revision " + revision + ", " + std::to_string(bytes) + " bytes)";
}

FontRecord DescribeFont(HFONT font) {
  FontRecord r;
  if (!font) return r;
  r.family = font->family;
  r.file = std::filesystem::path(font->file).filename().string();
  r.revision = Revision(*font);
  std::error_code ec;
  const auto size = std::filesystem::file_size(font->file, ec);
  // The error_code overload does not throw; -1 marks a size that could not be read, which 0 could
  // not.
  r.bytes = ec ? -1 : static_cast<long long>(size);
  return r;
}

bool ReadFontRecord(const std::string& path, FontRecord* out, std::string* error) {
  std::ifstream in(path);
  if (!in) return *error = path + ": cannot be read", false;
  std::string key, value;
  // The key ends at the first space and the value runs to the end of the line, so a family name of
  // several words stays whole.
  while (in >> key && std::getline(in >> std::ws, value)) {
    if (key == "family")
      out->family = value;
    else if (key == "file")
      out->file = value;
    else if (key == "revision")
      out->revision = value;
    else if (key == "bytes")
      out->bytes = std::strtoll(value.c_str(), nullptr, 10);
  }
  return true;
}

bool WriteFontRecord(const std::string& path, const FontRecord& r, std::string* error) {
  std::ofstream out(path);
  out << "family " << r.family << "\nfile " << r.file << "\nrevision " << r.revision << "\nbytes " << r.bytes << "\n";
  if (!out.flush()) return *error = path + ": cannot be written", false;
  return true;
}
