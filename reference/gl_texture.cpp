// Texture uploads for the reference: every level that halves the one above,
// for mip filtering; the plain filters read level 0 only.
#include <algorithm>

#include "reference/gl_context.h"

namespace {

bool UsableLevel(const Direct3DTexture8& texture) {
  if (texture.levels.empty()) return false;
  const Direct3DTexture8::Level& level = texture.levels[0];
  return level.width > 0 && level.height > 0 && level.texels.size() == size_t(level.width) * size_t(level.height);
}

void Upload(GlTexture* entry, const Direct3DTexture8::Level& level) {
  glBindTexture(GL_TEXTURE_2D, entry->name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Texels are 0xAARRGGBB words; the first row (v = 0, the image's top)
  // becomes GL's row t = 0, so (u, v) pass through as (s, t) unchanged.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, level.width, level.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               level.texels.data());
  int last = 0;
  for (size_t i = 1; i < entry->source->levels.size(); ++i) {
    const Direct3DTexture8::Level& l = entry->source->levels[i];
    const Direct3DTexture8::Level& above = entry->source->levels[i - 1];
    if (l.width != std::max(above.width / 2, 1) || l.height != std::max(above.height / 2, 1) ||
        l.texels.size() != size_t(l.width) * size_t(l.height))
      break;
    glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, l.width, l.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 l.texels.data());
    last = int(i);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, last);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  entry->width = level.width;
  entry->height = level.height;
}

}  // namespace

GLuint UploadedTexture(GlContext* gl, const Direct3DTexture8& texture) {
  if (!UsableLevel(texture)) return 0;
  const Direct3DTexture8::Level& level = texture.levels[0];
  for (GlTexture& entry : gl->textures) {
    if (entry.source.get() != &texture) continue;
    if (entry.width != level.width || entry.height != level.height) Upload(&entry, level);
    return entry.name;
  }
  GlTexture entry;
  // Ref needs a mutable object to count; the texture itself is never changed.
  entry.source = Ref<Direct3DTexture8>(const_cast<Direct3DTexture8*>(&texture));
  glGenTextures(1, &entry.name);
  entry.width = 0;
  Upload(&entry, level);
  gl->textures.push_back(std::move(entry));
  return gl->textures.back().name;
}

void DeleteTextures(GlContext* gl) {
  for (GlTexture& entry : gl->textures) glDeleteTextures(1, &entry.name);
  gl->textures.clear();
}
