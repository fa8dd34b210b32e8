// Small vector and rotation maths for building the model in its own space.
// Kept apart from the platform's maths so the generator depends on nothing
// but the standard library.
#pragma once

#include <cmath>

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalized(Vec3 a) {
  const float length = Length(a);
  return length > 0 ? a * (1.0f / length) : a;
}

// Column-vector convention: Apply(m, v) = m · v.
struct Mat3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

inline Vec3 Apply(const Mat3& a, Vec3 v) {
  return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z, a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
          a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

inline Mat3 operator*(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

// The turn by `degrees` in the plane of axes a and b that takes a towards b.
inline Mat3 PlaneRotation(int a, int b, float degrees) {
  const float r = degrees * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
  Mat3 m;
  m.m[a][a] = c, m.m[a][b] = -s, m.m[b][a] = s, m.m[b][b] = c;
  return m;
}

// Angles in degrees; positive turns y towards z (X), z towards x (Y), x towards y (Z).
inline Mat3 RotationX(float degrees) { return PlaneRotation(1, 2, degrees); }
inline Mat3 RotationY(float degrees) { return PlaneRotation(2, 0, degrees); }
inline Mat3 RotationZ(float degrees) { return PlaneRotation(0, 1, degrees); }

// A rotation followed by a translation: p -> rotation · p + offset.
struct RigidTransform {
  Mat3 rotation;
  Vec3 offset;
};

inline Vec3 ApplyPoint(const RigidTransform& t, Vec3 p) { return Apply(t.rotation, p) + t.offset; }
inline Vec3 ApplyDirection(const RigidTransform& t, Vec3 d) { return Apply(t.rotation, d); }
inline RigidTransform operator*(const RigidTransform& a, const RigidTransform& b) {
  return {a.rotation * b.rotation, ApplyPoint(a, b.offset)};
}
// Turning by `rotation` about the point `pivot`.
inline RigidTransform RotationAbout(Vec3 pivot, const Mat3& rotation) {
  return {rotation, pivot - Apply(rotation, pivot)};
}
