// The OSMesa context behind a GlReference and the textures uploaded to it.
// Private to the reference library.
#pragma once

#include <GL/osmesa.h>

#include <cstdint>
#include <vector>

#include "platform/device/d3d8.h"
#include "platform/ref.h"

struct GlTexture {
  Ref<Direct3DTexture8> source;  // held so its address cannot come back as another texture
  GLuint name = 0;
  int width = 0, height = 0;
};

struct GlContext {
  OSMesaContext context = nullptr;
  std::vector<uint8_t> colour;  // the buffer OSMesa renders into, RGBA bottom row first
  std::vector<GlTexture> textures;
};

// The GL texture holding `texture`'s level 0, uploading it when it is new or
// its size changed; 0 when level 0 is missing or its texels do not fill it.
GLuint UploadedTexture(GlContext* gl, const Direct3DTexture8& texture);
void DeleteTextures(GlContext* gl);
