// Vertex fetch, transform and lighting (internal).
//
// PrepareVertexStage() folds the device state into per-draw constants once;
// ProcessVertex() then turns one vertex of the buffer into a PostVertex:
// p * World * View * Projection, its colour (lit in camera space, or the
// vertex colour when lighting is off), texture coordinates, outcode, and
// its screen position when it needs no clipping. VertexBatch takes the
// vertices of the plain paths four at a time (ProcessVertices), with the
// same bits.
#pragma once

#include <cstdint>

#include "platform/device/device_state.h"
#include "platform/device/fvf.h"
#include "platform/device/lanes.h"
#include "platform/device/pipeline.h"

// The full lighting model: every light type, specular, material sources.
struct FullLighting {
  struct Light {
    DWORD type;
    float position[3];  // camera space (point, spot)
    float toLight[3];   // directional: unit vector towards the light
    float axis[3];      // spot: unit direction the light shines along
    float diffuse[3], specular[3], ambient[3];
    float range, att0, att1, att2;
    float cosHalfTheta, cosHalfPhi, falloff;
  } lights[kMaxActiveLights];
  int lightCount = 0;
  float ambient[3];      // Ga
  float material[4][4];  // diffuse, ambient, specular, emissive (r, g, b, a)
  DWORD source[4];       // D3DMCS_* for the same four
  float power;
  bool specular, localViewer, normalize;
};

struct VertexFog {
  DWORD mode = D3DFOG_NONE;
  float start, end, density;
};

struct VertexStage {
  FvfLayout layout;
  Viewport viewport;
  // Attributes past kAttrBasic are written (the full pixel pipeline reads them).
  bool full = false;
  bool fullLighting = false;  // lit by FullLighting instead of the directional-only model below
  FullLighting lit;
  VertexFog fog;
  float wv[4][4];      // World * View
  float wvp[4][4];     // World * View * Projection
  float normal[3][3];  // inverse transpose of the upper 3x3 of World * View
  bool lighting;
  float base[3];             // Me + Ma*Ga + sum of Ma*La, per channel
  float materialDiffuse[3];  // Md when the vertex has no colour
  int lightCount;            // enabled directional lights
  struct Light {
    float toLight[3];  // unit vector towards the light, camera space
    float diffuse[3];  // Ld
    F4 diffuse4;       // the same as lanes (r, g, b, 0)
  } lights[kMaxLights];
  // The matrices' rows and the colours as lanes: a vertex is transformed
  // and lit one row or colour at a time, each lane with the scalar sums in
  // their order, so the bits are those of the sums written out.
  F4 wvpRows[4];
  F4 normalRows[3];  // (x, y, z, 0)
  F4 base4, materialDiffuse4;
};

// `full`: the draw goes through the full pixel pipeline, which reads every
// attribute (alpha, specular, fog, the second coordinates).
void PrepareVertexStage(const DeviceState& state, const FvfLayout& layout, const Viewport& viewport, bool full,
                        VertexStage* out);

// `src` holds at least layout.size bytes.
void ProcessVertex(const VertexStage& stage, const uint8_t* src, PostVertex* out);

// Whether ProcessVertices takes the stage: the plain pixel paths' vertices,
// lit by directional lights or not at all.
bool LanesFit(const VertexStage& stage);
// Four vertices at once, the same bits as ProcessVertex for each; only where
// LanesFit(stage).
void ProcessVertices(const VertexStage& stage, const uint8_t* const src[4], PostVertex* const out[4]);

// Vertices gathered four at a time for ProcessVertices where the stage fits
// it; Finish() transforms the rest.
class VertexBatch {
 public:
  explicit VertexBatch(const VertexStage& stage) : stage_(stage), lanes_(LanesFit(stage)) {}
  void Add(const uint8_t* src, PostVertex* out) {
    if (!lanes_) return ProcessVertex(stage_, src, out);
    src_[count_] = src;
    out_[count_] = out;
    if (++count_ == 4) {
      ProcessVertices(stage_, src_, out_);
      count_ = 0;
    }
  }
  void Finish() {
    for (int i = 0; i < count_; ++i) ProcessVertex(stage_, src_[i], out_[i]);
    count_ = 0;
  }

 private:
  const VertexStage& stage_;
  bool lanes_;
  int count_ = 0;
  const uint8_t* src_[4];
  PostVertex* out_[4];
};
