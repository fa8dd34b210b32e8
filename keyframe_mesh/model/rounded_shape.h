// Rounded shapes: superquadric solids from a ball to a near-box, tessellated
// as a grid of rings (pole to pole) and segments (round the vertical axis).
// Every part of the model is one of these, placed and posed by its caller.
//
//   ShapeMesh head = TessellateShape({{36, 22, 30}, 4.5f, 4.5f}, {14, 32});
//
// Vertex (ring, segment) is vertices[ring * (segments + 1) + segment]; the
// last segment column repeats the first at u = 1, and each pole is one
// vertex per segment, so texture coordinates never need a split vertex.
#pragma once

#include <cstdint>
#include <vector>

#include "keyframe_mesh/model/keyframe_model.h"

struct RoundedShape {
  Vec3 radii;        // half extents along x, y and z
  float across = 2;  // exponent of the horizontal section: 2 round, larger squarer
  float along = 2;   // exponent of the vertical profile: 2 round, larger flatter ends
};

struct Tessellation {
  int rings = 8;      // at least 2
  int segments = 12;  // at least 3
};

struct ShapeMesh {
  std::vector<ModelVertex> vertices;  // u = segment / segments, v = ring / rings
  std::vector<uint32_t> indices;      // clockwise seen from outside
};

// The segment column at u = 0.5 faces -z, the model's front; u grows towards +x there.
ShapeMesh TessellateShape(const RoundedShape& shape, Tessellation tessellation);
