// StdFont: resolves a face name and point size through fontconfig.
#include "platform/util/font.h"

#include <fontconfig/fontconfig.h>

#include <cmath>

namespace {

// Points to pixels at 96 dots per inch; nonsense sizes give 0, which font
// creation refuses.
int PixelHeightForPoints(float points) {
  if (!(points > 0.0f) || points > 4096.0f) return 0;
  return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

// Fills `handle` from fontconfig's best match; false when nothing matched.
bool MatchFace(const std::string& name, int pixelHeight, FontHandle* handle) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  if (pixelHeight > 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelHeight);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;

  FcChar8* file = nullptr;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file && *file;
  if (found) {
    handle->file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) handle->faceIndex = index;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
      handle->family = reinterpret_cast<const char*>(family);
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace

Ref<IFont> StdFont::QueryIFont() const {
  FontHandle handle;
  handle.pixelHeight = PixelHeightForPoints(Size);
  const bool found = MatchFace(Name, handle.pixelHeight, &handle);
  return MakeRef<IFont>(std::move(handle), found);
}
