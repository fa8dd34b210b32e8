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

// A colour as GL's four floats 0..1, red first.
inline void Rgba(D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float(c & 0xFF) / 255.0f;
  out[3] = float(c >> 24) / 255.0f;
}
inline void Rgba(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// The GL texture holding `texture`'s level 0, uploading it when it is new or
// its size changed; 0 when level 0 is missing or its texels do not fill it.
GLuint UploadedTexture(GlContext* gl, const Direct3DTexture8& texture);
void DeleteTextures(GlContext* gl);
