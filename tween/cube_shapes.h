// The two shapes of the cube tween and the cube's triangle list.
#pragma once

#include <cstdint>

#include "tween/tween_vertex.h"

constexpr int kCubeVertexCount = 8;
constexpr int kCubeIndexCount = 36;
constexpr int kCubeTriangleCount = 12;

// Two triangles per face, clockwise seen from outside.
extern const uint16_t kCubeIndices[kCubeIndexCount];

// A 2 x 2 x 2 cube with coloured corners, and the same cube with its top
// face pinched to a 0.2 x 0.2 square.
void FillCubeSource(TweenVertex (&vertices)[kCubeVertexCount]);
void FillCubeTarget(TweenVertex (&vertices)[kCubeVertexCount]);
