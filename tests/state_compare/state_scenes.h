// The scenes of the state table: geometry, textures and the camera, drawn
// the same way by our device and by the GL reference, each with a GlStates.
#pragma once

#include <vector>

#include "platform/device/d3d8.h"
#include "reference/gl_reference.h"

enum class Geometry {
  kSphere,    // a lit, textured sphere before a textured back wall
  kLayers,    // overlapping, tilted, translucent quads over a textured back wall
  kFloor,     // a textured floor running into the distance, coordinates -0.5 .. 1.5
  kFarFloor,  // the same, coordinates 0 .. 12: minified, for mip levels
};

struct SceneVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kSceneFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Mesh {
  std::vector<SceneVertex> vertices;
  std::vector<uint16_t> indices;
};

// The back wall (drawn first, with the default states) and the tested part.
void BuildScene(Geometry g, Mesh* wall, Mesh* tested);

// Textures: a checker with alpha from 0 to 255 across it (full mip chain),
// and a second, smooth one for stage 1.
Ref<Direct3DTexture8> AlphaChecker();
Ref<Direct3DTexture8> Smooth();
Ref<Direct3DTexture8> Tile();  // periodic, with a full mip chain

D3DMATRIX SceneWorld(float scale);
D3DMATRIX SceneProjection(int width, int height);

// The same states on our device; false when it refuses one.
bool ApplyToDevice(const GlStates& s, Direct3DDevice8* device);
