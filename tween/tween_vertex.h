// The tween vertex: position, two colour words and one pair of texture
// coordinates, 28 bytes back to back, the layout of vertex format 450.
#pragma once

#include <cstdint>

#include "platform/device/d3d8types.h"

struct TweenVertex {
  float x, y, z;
  D3DCOLOR diffuse;
  D3DCOLOR specular;
  float tu, tv;
};
static_assert(sizeof(TweenVertex) == 28);

constexpr DWORD kTweenVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 450
static_assert(kTweenVertexFormat == 450);

inline TweenVertex MakeTweenVertex(float x, float y, float z, D3DCOLOR diffuse, D3DCOLOR specular, float tu, float tv) {
  return {x, y, z, diffuse, specular, tu, tv};
}

// (1 - t) * source + t * target for the position; the colour stays the
// source's, specular and texture coordinates are zero.
TweenVertex InterpolateVertex(const TweenVertex& source, const TweenVertex& target, float t);
