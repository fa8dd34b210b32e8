// StdFont: resolves a face name and point size through fontconfig.
#include "platform/util/font.h"

#include <fontconfig/fontconfig.h>

#include <cmath>

namespace {

// The file, face index and family of a match; false when it names no file.
bool ReadMatch(FcPattern* match, FontHandle* handle) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file || !*file) return false;
  handle->file = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) handle->faceIndex = index;
  FcChar8* family = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
    handle->family = reinterpret_cast<const char*>(family);
  return true;
}

// Fills `handle` from fontconfig's best match; false when nothing matched.
// A private configuration, dropped afterwards, leaves no fontconfig state
// behind for the life of the process.
bool MatchFace(const std::string& name, int pixelHeight, FontHandle* handle) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = config ? FcPatternCreate() : nullptr;
  if (!pattern) {
    if (config) FcConfigDestroy(config);
    return false;
  }
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  if (pixelHeight > 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelHeight);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  const bool found = match && ReadMatch(match, handle);
  if (match) FcPatternDestroy(match);
  FcConfigDestroy(config);
  return found;
}

}  // namespace

Ref<IFont> StdFont::QueryIFont() const {
  FontHandle handle;
  handle.pixelHeight = PixelHeightForPoints(Size);
  const bool found = MatchFace(Name, handle.pixelHeight, &handle);
  return MakeRef<IFont>(std::move(handle), found);
}
