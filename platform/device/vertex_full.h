// The full vertex lighting and attributes (internal): directional, point
// and spot lights with range, attenuation and cone, the half-vector
// specular term, material colour sources, renormalised normals and the
// vertex fog factor, as the platform defines them:
//
//   diffuse  = Ce + Ca * (Ga + sum Atten Spot La) + sum Cd Ld max(0, N.L) Atten Spot
//   specular = Cs * sum Ls (N.H)^P Atten Spot,  H = norm(norm(-V) + L) with a
//              local viewer, else norm((0, 0, -1) + L); no term where N.H <= 0
//   Atten    = 1 / (a0 + a1 d + a2 d^2), 0 beyond the range; 1 for directional
//   Spot     = 1 inside theta / 2, 0 outside phi / 2, between them
//              ((rho - cos(phi / 2)) / (cos(theta / 2) - cos(phi / 2)))^falloff
//
// in camera space; each colour is clamped to 0..1 and scaled to 0..255.
// The platform's documentation writes the non-local viewer's vector as
// (0, 0, 1); in its camera space, which looks along +z, that points away
// from the viewer and no surface facing the camera could ever have a
// highlight. The direction towards the viewer, (0, 0, -1), is used instead.
#pragma once

#include "platform/device/vertex.h"

// True when the state asks for more than the directional-only diffuse
// model of LightVertex (vertex.cpp).
bool NeedsFullLighting(const DeviceState& state);
void PrepareFullLighting(const DeviceState& state, FullLighting* out);

// The lit diffuse (r, g, b, a) and specular (r, g, b) colours, 0..255.
void LightFull(const VertexStage& stage, const uint8_t* src, float diffuse[4], float specular[3]);

// Every attribute of the vertex: colours lit or read, fog factor, both
// coordinate pairs.
void FullVertexAttributes(const VertexStage& stage, const uint8_t* src, float attr[kAttrCount]);
