/*
 * Supplies the corner data and the blend for a cube that narrows towards its top. Both shapes
 * number their corners alike, bit 0 choosing y, bit 1 x and bit 2 z, so one index list serves both
 * and any blend of them. Corner 5, for example, is low x, high y, high z.
 */
#include "tween/cube_shapes.h"

const uint16_t kCubeIndices[kCubeIndexCount] = {
    0, 1, 2, 1, 3, 2,  // z = -1
    2, 3, 6, 3, 7, 6,  // x = +1
    6, 7, 4, 7, 5, 4,  // z = +1
    4, 5, 0, 5, 1, 0,  // x = -1
    1, 5, 3, 5, 7, 3,  // y = +1
    2, 6, 0, 6, 4, 0,  // y = -1
};

namespace {

struct Corner {
  float x, y, z;
  D3DCOLOR diffuse;
};

void Fill(TweenVertex (&out)[kCubeVertexCount], const Corner (&corners)[kCubeVertexCount]) {
  for (int i = 0; i < kCubeVertexCount; ++i)
    out[i] = MakeTweenVertex(corners[i].x, corners[i].y, corners[i].z, corners[i].diffuse, 0, 0, 0);
}

}  // namespace

void FillCubeSource(TweenVertex (&vertices)[kCubeVertexCount]) {
  static const Corner source[kCubeVertexCount] = {
      {-1, -1, -1, 0x00FF0000}, {-1, 1, -1, 0x0000FF00}, {1, -1, -1, 0x000000FF}, {1, 1, -1, 0x00FF00FF},
      {-1, -1, 1, 0x00FFFF00},  {-1, 1, 1, 0xFFFFFFFF},  {1, -1, 1, 0x00FFCC00},  {1, 1, 1, 0x00FFFFFF},
  };
  Fill(vertices, source);
}

void FillCubeTarget(TweenVertex (&vertices)[kCubeVertexCount]) {
  // Only the odd corners, those with y = 1, differ from the source; the colours match it corner by
  // corner.
  static const Corner target[kCubeVertexCount] = {
      {-1, -1, -1, 0x00FF0000}, {-0.1f, 1, -0.1f, 0x0000FF00}, {1, -1, -1, 0x000000FF}, {0.1f, 1, -0.1f, 0x00FF00FF},
      {-1, -1, 1, 0x00FFFF00},  {-0.1f, 1, 0.1f, 0xFFFFFFFF},  {1, -1, 1, 0x00FFCC00},  {0.1f, 1, 0.1f, 0x00FFFFFF},
  };
  Fill(vertices, target);
}

// Halfway, corner 1 has x = 0.5 * -1 + 0.5 * -0.1 = -0.55.
TweenVertex InterpolateVertex(const TweenVertex& source, const TweenVertex& target, float t) {
  const float s = 1.0f - t;
  return MakeTweenVertex(s * source.x + t * target.x, s * source.y + t * target.y, s * source.z + t * target.z,
                         source.diffuse, 0, 0, 0);
}
