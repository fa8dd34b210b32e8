// The blend vertex: the tween vertex layout followed by its colour as four
// floats, 44 bytes. The device reads the first 28 bytes (format 450) and the
// stride of 44 skips the colour.
#pragma once

#include "tween/cube_shapes.h"
#include "tween/tween_vertex.h"

struct BlendVertex : TweenVertex {
  D3DCOLORVALUE colour;
};
static_assert(sizeof(BlendVertex) == 44);

// 0x00RRGGBB from the colour, each channel times 255 rounded to nearest, ties to even.
D3DCOLOR DiffuseFromColour(float r, float g, float b);

BlendVertex MakeBlendVertex(float x, float y, float z, float r, float g, float b, D3DCOLOR specular, float tu,
                            float tv);

// Position, texture coordinates and colour blended as a + t (b - a); the
// diffuse word is rebuilt from the blended colour, specular is zero.
BlendVertex InterpolateBlendVertex(const BlendVertex& source, const BlendVertex& target, float t);

// A cube with coloured corners, and the spike its top face grows into.
void FillSpikeSource(BlendVertex (&vertices)[kCubeVertexCount]);
void FillSpikeTarget(BlendVertex (&vertices)[kCubeVertexCount]);
