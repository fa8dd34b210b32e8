// Matrix, vector and colour maths with the utility library's conventions:
// row vectors (a product applies its left matrix first), left-handed
// coordinates, the first argument receives the result and may alias an input.
// Each function returns its output pointer, which callers may ignore.
#pragma once

#include "platform/device/d3d8types.h"

D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out);
D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b);
D3DMATRIX* D3DXMatrixScaling(D3DMATRIX* out, float sx, float sy, float sz);
D3DMATRIX* D3DXMatrixRotationY(D3DMATRIX* out, float angle);
D3DMATRIX* D3DXMatrixLookAtLH(D3DMATRIX* out, const D3DVECTOR* eye, const D3DVECTOR* at, const D3DVECTOR* up);
D3DMATRIX* D3DXMatrixPerspectiveFovLH(D3DMATRIX* out, float fovy, float aspect, float zn, float zf);

// a + s (b - a) per component, s not clamped. Inline: keyframe blending
// calls them for every vertex of every frame.
inline D3DVECTOR* D3DXVec3Lerp(D3DVECTOR* out, const D3DVECTOR* a, const D3DVECTOR* b, float s) {
  *out = {a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z)};
  return out;
}
inline D3DVECTOR2* D3DXVec2Lerp(D3DVECTOR2* out, const D3DVECTOR2* a, const D3DVECTOR2* b, float s) {
  *out = {a->x + s * (b->x - a->x), a->y + s * (b->y - a->y)};
  return out;
}
inline D3DCOLORVALUE* D3DXColorLerp(D3DCOLORVALUE* out, const D3DCOLORVALUE* a, const D3DCOLORVALUE* b, float s) {
  *out = {a->r + s * (b->r - a->r), a->g + s * (b->g - a->g), a->b + s * (b->b - a->b), a->a + s * (b->a - a->a)};
  return out;
}
// A zero vector stays zero rather than turning into NaNs.
D3DVECTOR* D3DXVec3Normalize(D3DVECTOR* out, const D3DVECTOR* a);
