/*
 * Builds the scaling, rotation, view and projection matrices, and normalises the vectors that the
 * view matrix needs. A translation sits in the fourth row, because vectors multiply from the left.
 * Angles are in radians and their sines and tangents come from the float_trig functions.
 */
#include "platform/util/d3dx8math.h"

#include <cmath>

#include "platform/util/float_trig.h"

namespace {

D3DVECTOR Sub(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out) {
  *out = D3DMATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  return out;
}

D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
  D3DMATRIX r;  // out may alias a or b
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

D3DMATRIX* D3DXMatrixScaling(D3DMATRIX* out, float sx, float sy, float sz) {
  *out = D3DMATRIX{{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, sz, 0}, {0, 0, 0, 1}}};
  return out;
}

D3DMATRIX* D3DXMatrixRotationY(D3DMATRIX* out, float angle) {
  const float c = FloatCos(angle), s = FloatSin(angle);
  *out = D3DMATRIX{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
  return out;
}

D3DMATRIX* D3DXMatrixLookAtLH(D3DMATRIX* out, const D3DVECTOR* eye, const D3DVECTOR* at, const D3DVECTOR* up) {
  D3DVECTOR z = Sub(*at, *eye);
  D3DXVec3Normalize(&z, &z);
  // When up is parallel to the view direction, or eye equals at, this product is zero; normalising
  // keeps it zero, so the x and y axes vanish and the view collapses.
  D3DVECTOR x = Cross(*up, z);
  D3DXVec3Normalize(&x, &x);
  // z and x are perpendicular unit vectors here, so their product already has length 1.
  const D3DVECTOR y = Cross(z, x);
  *out = D3DMATRIX{
      {{x.x, y.x, z.x, 0}, {x.y, y.y, z.y, 0}, {x.z, y.z, z.z, 0}, {-Dot(x, *eye), -Dot(y, *eye), -Dot(z, *eye), 1}}};
  return out;
}

D3DMATRIX* D3DXMatrixPerspectiveFovLH(D3DMATRIX* out, float fovy, float aspect, float zn, float zf) {
  const float yScale = 1.0f / FloatTan(fovy / 2);
  const float xScale = yScale / aspect;
  // Depth after the divide by w, which is the view z, runs from 0 at zn to 1 at zf. With zn 1 and
  // zf 5, q is 1.25: z = 1 gives 1.25 - 1.25 = 0, and z = 5 gives (6.25 - 1.25) / 5 = 1. Equal
  // planes would divide by zero.
  const float q = zf / (zf - zn);
  *out = D3DMATRIX{{{xScale, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, q, 1}, {0, 0, -zn * q, 0}}};
  return out;
}

D3DVECTOR* D3DXVec3Normalize(D3DVECTOR* out, const D3DVECTOR* a) {
  const float len = std::sqrt(Dot(*a, *a));
  if (len == 0.0f) {
    *out = {0, 0, 0};
  } else {
    *out = {a->x / len, a->y / len, a->z / len};
  }
  return out;
}
