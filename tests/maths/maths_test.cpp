// The maths functions against their defining formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/util/d3dx8math.h"

namespace {

D3DVECTOR Transform(const D3DVECTOR& p, const D3DMATRIX& m, float* wOut = nullptr) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
  if (wOut) *wOut = r[3];
  return {r[0], r[1], r[2]};
}

void ExpectNear(const D3DVECTOR& a, const D3DVECTOR& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Maths, IdentityScalingAndMultiplyOrder) {
  D3DMATRIX id, s, r, sr;
  D3DXMatrixIdentity(&id);
  D3DXMatrixScaling(&s, 2, 3, 4);
  D3DXMatrixRotationY(&r, 3.1415927f / 2);
  ExpectNear(Transform({1, 2, 3}, id), {1, 2, 3});
  ExpectNear(Transform({1, 1, 1}, s), {2, 3, 4});
  // Row vectors: a x b applies a first.
  D3DXMatrixMultiply(&sr, &s, &r);
  ExpectNear(Transform({1, 0, 0}, sr), Transform(Transform({1, 0, 0}, s), r));
  // The output may be the first factor.
  D3DMATRIX m = s;
  D3DXMatrixMultiply(&m, &m, &r);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], sr.m[i][j]);
}

TEST(Maths, RotationYIsLeftHanded) {
  D3DMATRIX r;
  D3DXMatrixRotationY(&r, 3.1415927f / 2);
  // A quarter turn seen from above (+y) turns +x towards -z, +z towards +x.
  ExpectNear(Transform({1, 0, 0}, r), {0, 0, -1});
  ExpectNear(Transform({0, 0, 1}, r), {1, 0, 0});
  ExpectNear(Transform({0, 1, 0}, r), {0, 1, 0});
}

TEST(Maths, LookAtPutsEyeAtOriginLookingDownPlusZ) {
  D3DMATRIX v;
  const D3DVECTOR eye{0, 5, 9}, at{0, 0, 0}, up{0, 1, 0};
  D3DXMatrixLookAtLH(&v, &eye, &at, &up);
  ExpectNear(Transform(eye, v), {0, 0, 0});
  const D3DVECTOR target = Transform(at, v);
  ExpectNear(target, {0, 0, std::sqrt(25.0f + 81.0f)}, 1e-4f);
  // Looking from +z towards the origin, camera right (+x) is world -x in a
  // left-handed frame.
  const D3DVECTOR right = Transform({1, 0, 0}, v);
  EXPECT_NEAR(right.x - Transform({0, 0, 0}, v).x, -1.0f, 1e-5f);
}

TEST(Maths, PerspectiveMapsNearToZeroAndFarToOne) {
  D3DMATRIX p;
  D3DXMatrixPerspectiveFovLH(&p, 3.1415927f / 4, 1.0f, 0.1f, 100.0f);
  float w = 0;
  D3DVECTOR n = Transform({0, 0, 0.1f}, p, &w);
  EXPECT_NEAR(n.z / w, 0.0f, 1e-6f);
  D3DVECTOR f = Transform({0, 0, 100.0f}, p, &w);
  EXPECT_NEAR(f.z / w, 1.0f, 1e-6f);
  // The top of the view cone at distance d lands on y/w = 1.
  const float d = 10.0f;
  D3DVECTOR top = Transform({0, d * std::tan(3.1415927f / 8), d}, p, &w);
  EXPECT_NEAR(top.y / w, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(p.m[0][0], p.m[1][1]);  // aspect 1
}

TEST(Maths, LerpsAreAPlusSTimesBMinusA) {
  const D3DVECTOR a{1, 2, 3}, b{3, -2, 3};
  D3DVECTOR v;
  D3DXVec3Lerp(&v, &a, &b, 0.25f);
  ExpectNear(v, {1.5f, 1.0f, 3.0f});
  D3DXVec3Lerp(&v, &a, &b, 2.0f);  // not clamped
  ExpectNear(v, {5, -6, 3});
  const D3DVECTOR2 a2{0, 1}, b2{1, 0};
  D3DVECTOR2 v2;
  D3DXVec2Lerp(&v2, &a2, &b2, 0.5f);
  EXPECT_FLOAT_EQ(v2.x, 0.5f);
  EXPECT_FLOAT_EQ(v2.y, 0.5f);
  const D3DCOLORVALUE c0{0, 1, 0, 1}, c1{0, 0.5f, 1, 1};
  D3DCOLORVALUE c;
  D3DXColorLerp(&c, &c0, &c1, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.75f);
  EXPECT_FLOAT_EQ(c.b, 0.5f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST(Maths, NormalizeScalesToUnitLength) {
  const D3DVECTOR d{0, -1, -0.1f};
  D3DVECTOR n;
  D3DXVec3Normalize(&n, &d);
  ExpectNear(n, {0, -0.9950372f, -0.0995037f}, 1e-6f);
  const D3DVECTOR zero{0, 0, 0};
  D3DXVec3Normalize(&n, &zero);
  ExpectNear(n, {0, 0, 0});
}

}  // namespace
