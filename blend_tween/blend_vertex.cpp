/*
 * Builds and blends the coloured vertices of the spike tween. Each colour is kept twice: as
 * floats, which are what gets blended, and as a packed diffuse word derived from them. The two
 * Fill functions turn corner tables into vertices through MakeBlendVertex, and
 * InterpolateBlendVertex mixes two such vertices.
 */
#include "blend_tween/blend_vertex.h"

#include <cmath>

#include "frame/demo_frame.h"

namespace {

uint32_t ChannelByte(float c) {
  const float scaled = std::nearbyint(c * 255.0f);  // the default rounding mode: ties to even
  // Clamping keeps a colour outside 0 to 1 from spilling into the neighbouring channel once the
  // bytes are packed.
  return scaled <= 0.0f ? 0u : scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

struct Corner {
  float x, y, z, r, g, b;
};

void Fill(BlendVertex (&out)[kCubeVertexCount], const Corner (&corners)[kCubeVertexCount]) {
  for (int i = 0; i < kCubeVertexCount; ++i) {
    const Corner& c = corners[i];
    out[i] = MakeBlendVertex(c.x, c.y, c.z, c.r, c.g, c.b, 0, 0, 0);
  }
}

}  // namespace

// For example (1, 0.5, 0) gives bytes 255, 128 and 0, packed as 0xFF8000; 127.5 rounds to the even
// 128.
D3DCOLOR DiffuseFromColour(float r, float g, float b) {
  return ChannelByte(r) * 65536u + ChannelByte(g) * 256u + ChannelByte(b);
}

BlendVertex MakeBlendVertex(float x, float y, float z, float r, float g, float b, D3DCOLOR specular, float tu,
                            float tv) {
  BlendVertex v;
  // Assigns only the TweenVertex part through the base reference, so colour has to be set
  // separately.
  static_cast<TweenVertex&>(v) = MakeTweenVertex(x, y, z, DiffuseFromColour(r, g, b), specular, tu, tv);
  v.colour = {r, g, b, 1.0f};
  return v;
}

BlendVertex InterpolateBlendVertex(const BlendVertex& source, const BlendVertex& target, float t) {
  BlendVertex out;
  D3DVECTOR position;
  const D3DVECTOR a = MakeVector(source.x, source.y, source.z), b = MakeVector(target.x, target.y, target.z);
  D3DXVec3Lerp(&position, &a, &b, t);
  D3DVECTOR2 uv;
  const D3DVECTOR2 ua = MakeVector2(source.tu, source.tv), ub = MakeVector2(target.tu, target.tv);
  D3DXVec2Lerp(&uv, &ua, &ub, t);
  D3DXColorLerp(&out.colour, &source.colour, &target.colour, t);
  out.x = position.x;
  out.y = position.y;
  out.z = position.z;
  out.tu = uv.x;
  out.tv = uv.y;
  out.diffuse = DiffuseFromColour(out.colour.r, out.colour.g, out.colour.b);
  out.specular = 0;
  return out;
}

void FillSpikeSource(BlendVertex (&vertices)[kCubeVertexCount]) {
  static const Corner source[kCubeVertexCount] = {
      {-1, -1, -1, 1, 0, 0}, {-1, 1, -1, 0, 1, 0}, {1, -1, -1, 0, 0, 1},   {1, 1, -1, 1, 0, 1},
      {-1, -1, 1, 1, 1, 0},  {-1, 1, 1, 0, 1, 1},  {1, -1, 1, 1, 0.5f, 0}, {1, 1, 1, 1, 1, 1},
  };
  Fill(vertices, source);
}

// Entry i is the same corner as entry i of the source. The four top corners rise to y = 2 and
// close to within 0.01 of the axis; the bottom four are unchanged.
void FillSpikeTarget(BlendVertex (&vertices)[kCubeVertexCount]) {
  static const Corner target[kCubeVertexCount] = {
      {-1, -1, -1, 1, 0, 0}, {-0.01f, 2, -0.01f, 0, 0.5f, 1}, {1, -1, -1, 0, 0, 1},   {0.01f, 2, -0.01f, 0, 0.5f, 1},
      {-1, -1, 1, 1, 1, 0},  {-0.01f, 2, 0.01f, 0, 0.5f, 1},  {1, -1, 1, 1, 0.5f, 0}, {0.01f, 2, 0.01f, 0, 0.5f, 1},
  };
  Fill(vertices, target);
}
