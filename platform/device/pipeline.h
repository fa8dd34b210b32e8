// The pipeline's stages and the vertex records handed from one to the next
// (internal). A draw (draw.cpp) runs the first four at once; the rest wait
// in the frame queue until the pixels are needed.
//
//   validate (draw.cpp)               the call, its buffers and index range
//   fetch + vertex (vertex.h)         -> PostVertex: clip-space position,
//                                        colour, texture coordinates, outcode,
//                                        the screen position when no clipping
//                                        is needed
//   clip (clip.h)                     -> ScreenVertex polygons for the rest
//   setup (raster.h, SetupTriangle)   -> TriangleSetup: culling, edges and
//                                        attribute planes
//   binning (frame_queue.h)           -> TriangleChunk: setups indexed by tile
//   tile flush (frame_queue.cpp)      each tile, on the workers: its chunks'
//                                     triangles in draw order
//   raster walk (raster.h)            -> spans: rows of 8 pixels (or 4 x 2 quads)
//                                        from each row's covered pixels
//   span shading (span_shade.h)       depth test, interpolation, texturing
//                                     and the 5-6-5 store, four or eight lanes
//   pixel (pixel.h)                   texture sampling, modulation, 5-6-5
#pragma once

#include <cstdint>

// Interpolated attributes. Colour channels run 0..255, the fog factor 0..1.
// The first kAttrBasic are all the plain paths read (diffuse colour and
// the first texture coordinates); the rest feed the full pixel pipeline.
enum Attr {
  kAttrR,
  kAttrG,
  kAttrB,
  kAttrU,
  kAttrV,
  kAttrA,
  kAttrSpecR,
  kAttrSpecG,
  kAttrSpecB,
  kAttrFog,
  kAttrU1,
  kAttrV1,
  kAttrCount
};
constexpr int kAttrBasic = kAttrV + 1;

struct ClipVertex {
  float x, y, z, w;
  float attr[kAttrCount];
};

// Screen positions are snapped to 1/16 pixel so that edge tests are exact
// integer arithmetic and shared edges agree bit for bit.
constexpr int kSubpixelBits = 4;
constexpr int kSubpixelScale = 1 << kSubpixelBits;

struct ScreenVertex {
  int32_t fx, fy;  // pixel position in 1/16 pixel; pixel centres at whole pixels
  float z;         // depth z/w, 0 near .. 1 far
  float q;         // 1/w, for perspective-correct interpolation
  float attr[kAttrCount];
};

// Outcode bits: which clip-volume planes a vertex lies outside.
enum : uint32_t {
  kOutLeft = 1u << 0,
  kOutRight = 1u << 1,
  kOutBottom = 1u << 2,
  kOutTop = 1u << 3,
  kOutNear = 1u << 4,
  kOutFar = 1u << 5,
  kGuardLeft = 1u << 6,
  kGuardRight = 1u << 7,
  kGuardBottom = 1u << 8,
  kGuardTop = 1u << 9,
  kOutInvalid = 1u << 10,  // not a finite position, or not projectable
};
// A triangle whose three vertices share one of these is wholly invisible.
constexpr uint32_t kOutsideView = kOutLeft | kOutRight | kOutBottom | kOutTop | kOutNear | kOutFar;
// Planes the clipper cuts against. Left, right, top and bottom are only cut
// at the guard band; the rasteriser's pixel bounds do the rest.
constexpr uint32_t kNeedsClip = kOutNear | kOutFar | kGuardLeft | kGuardRight | kGuardBottom | kGuardTop;

struct PostVertex {
  ClipVertex clip;
  ScreenVertex screen;  // valid only when (outcode & (kNeedsClip | kOutInvalid)) == 0
  uint32_t outcode;
};

// The viewport: the whole back buffer, depth 0..1.
struct Viewport {
  int width, height;
  float halfWidth, halfHeight;
  float guard;  // guard band half-width in units of w; keeps screen positions within +-32768 pixels
};

static inline Viewport MakeViewport(int width, int height) {
  const int larger = width > height ? width : height;
  float guard = larger > 0 ? 32768.0f / float(larger) : 1.0f;
  if (guard < 1.0f) guard = 1.0f;
  return {width, height, float(width) * 0.5f, float(height) * 0.5f, guard};
}
