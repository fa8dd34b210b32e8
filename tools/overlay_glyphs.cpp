// overlay_glyphs OUTDIR FACE:POINTS...
// Rasterises each face as the programs' overlay does (fontconfig, FreeType)
// and writes its glyph file into OUTDIR, for the browser build to embed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/util/d3dx8.h"
#include "platform/util/font.h"
#include "platform/util/glyph_file.h"
#include "platform/util/text_glyphs.h"

namespace {

// Each failure puts its reason in error and falls through to the one message at the end; only a
// fully written and closed file returns early with true.
bool WriteFace(const std::string& folder, const std::string& face, float points) {
  Ref<StdFont> font = MakeRef<StdFont>();
  font->Name = face;
  font->Size = points;
  Ref<IFont> view = font->QueryIFont();
  const HFONT handle = view ? view->hFont() : nullptr;
  D3DXFont glyphs;
  std::string error;
  if (!handle) error = "no face found";
  if (handle && RasteriseGlyphs(*handle, &glyphs, &error)) {
    const std::vector<uint8_t> bytes = SerialiseGlyphs(glyphs, handle->family, handle->pixelHeight);
    const std::string path = folder + "/" + GlyphFileName(face, handle->pixelHeight);
    FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The close is tried before written is looked at, so the file is closed even after a short
    // write. Its result counts because buffered bytes may reach the disk only now.
    if (out && std::fclose(out) == 0 && written) return true;
    error = "cannot write " + path;
  }
  std::fprintf(stderr, "overlay_glyphs: %s at %g points: %s\n", face.c_str(), points, error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: overlay_glyphs OUTDIR FACE:POINTS...\n");
    return 2;
  }
  bool ok = true;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // The last colon splits the argument, so a face name may hold colons itself: A:B:12 is face
    // A:B at 12 points.
    const size_t colon = arg.rfind(':');
    char* end = nullptr;
    const float points = colon == std::string::npos ? 0.0f : std::strtof(arg.c_str() + colon + 1, &end);
    // A leftover character refuses 12pt, and the negated comparison refuses NaN along with zero
    // and negative sizes.
    if (colon == std::string::npos || colon == 0 || !end || *end || !(points > 0)) {
      std::fprintf(stderr, "overlay_glyphs: bad face '%s' (want NAME:POINTS)\n", arg.c_str());
      return 2;
    }
    // WriteFace stands first so that later faces are still written after one has failed.
    ok = WriteFace(argv[1], arg.substr(0, colon), points) && ok;
  }
  return ok ? 0 : 1;
}
