// Overlay text in two steps below the D3DX8 entry points:
// RasteriseGlyphs fills a D3DXFont with coverage masks of the printable ASCII
// characters, once; DrawGlyphText blends a string of them into an R5G6B5
// pixel buffer, clipped, without allocating.
//
//   D3DXFont font;
//   std::string why;
//   if (!RasteriseGlyphs(*handle, &font, &why)) report(why);
//   DrawGlyphText(font, device->BackBuffer(), 0xFFFFCC00, "60fps", rect);
//
// Layout: the first line's top is the rectangle's top, so its baseline sits
// `ascender` pixels below; each '\n' moves down `lineHeight` and back to the
// left edge. Bytes outside 32..126 other than '\n' draw nothing.
#pragma once

#include <string>

#include "platform/util/d3dx8.h"

// Fills the glyphs and metrics of `out` (not its device). False, with the
// reason, when the face cannot be opened or sized.
bool RasteriseGlyphs(const FontHandle& face, D3DXFont* out, std::string* error);

// Blends `text` in `color` (0xAARRGGBB; glyph coverage times its alpha is the
// blend weight) over `target`, touching only pixels inside `clip` (right and
// bottom exclusive) and inside the buffer.
void DrawGlyphText(const D3DXFont& font, const BackBufferView& target, D3DCOLOR color, const char* text,
                   const RECT& clip);
