// The system font object: a font description (face name and size in points)
// whose IFont view yields a font handle for D3DX8::CreateFont.
//
//   Ref<StdFont> font = MakeRef<StdFont>();
//   font->Name = "Verdana"; font->Size = 12;
//   Ref<IFont> view = font->QueryIFont();
//   HFONT handle = view->hFont();   // null when no face could be found
//
// Faces are found through fontconfig, which substitutes a close face
// (DejaVu Sans on a plain Debian machine) when the named one is missing.
// Sizes are in points at 96 dots per inch.
#pragma once

#include <string>

#include "platform/ref.h"

// A resolved face: the font file and the pixel size to render it at.
struct FontHandle {
  std::string file;
  int faceIndex = 0;
  int pixelHeight = 0;  // em height in pixels
  std::string family;   // the family actually found
};
using HFONT = const FontHandle*;

class IFont : public RefCounted {
 public:
  explicit IFont(FontHandle handle, bool found) : handle_(std::move(handle)), found_(found) {}
  HFONT hFont() const { return found_ ? &handle_ : nullptr; }

 private:
  FontHandle handle_;
  bool found_;
};

// Points to pixels at 96 dots per inch, rounded; nonsense sizes give 0,
// which font creation refuses.
int PixelHeightForPoints(float points);

class StdFont : public RefCounted {
 public:
  std::string Name;
  float Size = 8.25f;
  // Resolves the description; the view's handle is null when nothing matched.
  Ref<IFont> QueryIFont() const;
};
