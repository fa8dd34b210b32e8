// Rasterised overlay glyphs as a file, for builds without FreeType or
// fontconfig (the browser build): the desktop build rasterises a face and
// writes it (tools/overlay_glyphs), the other build reads it back, so both
// draw the overlay with the very same coverage bytes.
//
//   std::vector<uint8_t> bytes = SerialiseGlyphs(font, "DejaVu Sans", 16);
//   D3DXFont copy; GlyphFileInfo info; std::string why;
//   if (!ParseGlyphs(bytes.data(), bytes.size(), &copy, &info, &why)) report(why);
//
// A face's file is named GlyphFileName(face name, pixel height).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/d3dx8.h"

struct GlyphFileInfo {
  std::string family;  // the face actually rasterised
  int pixelHeight = 0;
};

// "Verdana-16.glyphs": the requested face name (not the substitute found)
// and the em height in pixels.
std::string GlyphFileName(const std::string& faceName, int pixelHeight);

std::vector<uint8_t> SerialiseGlyphs(const D3DXFont& font, const std::string& family, int pixelHeight);

// False with the reason for anything but a whole, consistent file: every
// glyph's mask must lie inside the coverage bytes.
bool ParseGlyphs(const uint8_t* data, size_t size, D3DXFont* out, GlyphFileInfo* info, std::string* error);
