#include "keyframe_mesh/model/rounded_shape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct SinCos {
  double s, c;
};

// Exact zeros at the quarter turns keep the poles and the seam on one point.
SinCos Angle(double radians) {
  SinCos a{std::sin(radians), std::cos(radians)};
  if (std::fabs(a.s) < 1e-12) a.s = 0;
  if (std::fabs(a.c) < 1e-12) a.c = 0;
  return a;
}

// The point of the superellipse |x|^e + |y|^e = 1 in the direction (s, c).
SinCos OnSuperellipse(SinCos a, double exponent) {
  const double r = std::pow(std::pow(std::fabs(a.s), exponent) + std::pow(std::fabs(a.c), exponent), -1.0 / exponent);
  return {a.s * r, a.c * r};
}

double SignedPow(double value, double exponent) { return std::copysign(std::pow(std::fabs(value), exponent), value); }

ModelVertex ShapeVertex(const RoundedShape& shape, SinCos around, SinCos down) {
  const SinCos section = OnSuperellipse({-around.s, around.c}, shape.across);  // (x, z) of the unit section
  const SinCos profile = OnSuperellipse(down, shape.along);                    // (width, height) of the profile
  const double h = profile.s, y = profile.c;
  const Vec3 r = shape.radii;
  ModelVertex v;
  v.position = {static_cast<float>(r.x * h * section.s), static_cast<float>(r.y * y),
                static_cast<float>(r.z * h * section.c)};
  // The gradient of the implicit surface, per axis divided by its radius.
  const double spread = std::pow(h, shape.along - 1);
  const double nx = spread * SignedPow(section.s, shape.across - 1) / r.x;
  const double ny = SignedPow(y, shape.along - 1) / r.y;
  const double nz = spread * SignedPow(section.c, shape.across - 1) / r.z;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  v.normal = {static_cast<float>(nx / length), static_cast<float>(ny / length), static_cast<float>(nz / length)};
  return v;
}

void AddTriangle(std::vector<uint32_t>* indices, uint32_t a, uint32_t b, uint32_t c) {
  indices->insert(indices->end(), {a, b, c});
}

}  // namespace

ShapeMesh TessellateShape(const RoundedShape& shape, Tessellation tessellation) {
  const int rings = std::max(2, tessellation.rings), segments = std::max(3, tessellation.segments);
  const uint32_t columns = static_cast<uint32_t>(segments) + 1;
  ShapeMesh mesh;
  mesh.vertices.reserve(static_cast<size_t>(rings + 1) * columns);
  for (int i = 0; i <= rings; ++i) {
    const SinCos down = Angle(kPi * i / rings);
    for (int j = 0; j <= segments; ++j) {
      ModelVertex v = ShapeVertex(shape, Angle(2 * kPi * (j % segments) / segments), down);
      v.u = static_cast<float>(j) / static_cast<float>(segments);
      v.v = static_cast<float>(i) / static_cast<float>(rings);
      mesh.vertices.push_back(v);
    }
  }
  // Seen from outside, a sits top left, b top right, c bottom left, d bottom right.
  mesh.indices.reserve(static_cast<size_t>(rings - 1) * segments * 6);
  for (uint32_t i = 0; i < static_cast<uint32_t>(rings); ++i) {
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
      const uint32_t a = i * columns + j, b = a + 1, c = a + columns, d = c + 1;
      if (i == 0) {
        AddTriangle(&mesh.indices, a, d, c);
      } else if (i + 1 == static_cast<uint32_t>(rings)) {
        AddTriangle(&mesh.indices, a, b, c);
      } else {
        AddTriangle(&mesh.indices, a, b, c);
        AddTriangle(&mesh.indices, b, d, c);
      }
    }
  }
  return mesh;
}
