// Vertex stage: transform to clip space and per-vertex lighting.
#include "platform/device/vertex.h"

#include <cmath>
#include <cstring>

#include "platform/device/clip.h"
#include "platform/device/vertex_full.h"

namespace {

// Row vectors, so the product applies `a` first: p * (a * b) = (p * a) * b.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, float out[4][4]) {
  // Writes out while a and b are still being read, so out must not overlap either of them.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
}

// Cofactors over the determinant: the inverse transpose, so that a row-vector
// normal n * N stays perpendicular to transformed surfaces. A singular matrix
// gives zero normals, which leaves only the ambient and emissive terms.
void InverseTranspose3(const float m[4][4], float out[3][3]) {
  // A product of two floats is exact in double, so the subtractions in the cofactors lose little
  // when the terms nearly cancel.
  const double a = m[0][0], b = m[0][1], c = m[0][2];
  const double d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], k = m[2][2];
  const double cof[3][3] = {{e * k - f * h, f * g - d * k, d * h - e * g},
                            {c * h - b * k, a * k - c * g, b * g - a * h},
                            {b * f - c * e, c * d - a * f, a * e - b * d}};
  const double det = a * cof[0][0] + b * cof[0][1] + c * cof[0][2];
  // A world scaled by 2 along x has determinant 2 and diagonal cofactors 1, 2, 2, which gives 0.5,
  // 1, 1. The results are not unit length: a uniform scale of 2 halves each normal, and with it
  // the diffuse light.
  const bool usable = det != 0.0 && std::isfinite(det);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = usable ? float(cof[i][j] / det) : 0.0f;
}

float Byte(D3DCOLOR c, int shift) { return float((c >> shift) & 0xFFu); }

void PrepareLights(const DeviceState& s, VertexStage* out) {
  const D3DMATERIAL8& mat = s.material;
  const float ga[3] = {Byte(s.ambient, 16) / 255.0f, Byte(s.ambient, 8) / 255.0f, Byte(s.ambient, 0) / 255.0f};
  const float ma[3] = {mat.Ambient.r, mat.Ambient.g, mat.Ambient.b};
  const float me[3] = {mat.Emissive.r, mat.Emissive.g, mat.Emissive.b};
  // The part of the colour that is the same for each vertex. It is left unclamped, because
  // LightVertex clamps only the finished sum.
  for (int c = 0; c < 3; ++c) out->base[c] = me[c] + ma[c] * ga[c];
  out->materialDiffuse[0] = mat.Diffuse.r;
  out->materialDiffuse[1] = mat.Diffuse.g;
  out->materialDiffuse[2] = mat.Diffuse.b;
  out->lightCount = 0;
  for (const LightSlot& slot : s.lights) {
    // Only directional lights are supported; other kinds contribute nothing.
    if (!slot.enabled || slot.light.Type != D3DLIGHT_DIRECTIONAL) continue;
    const D3DLIGHT8& l = slot.light;
    const D3DVECTOR& d = l.Direction;
    float cam[3];
    // A direction has no position, so the view's translation row is left out.
    for (int j = 0; j < 3; ++j) cam[j] = d.x * s.view.m[0][j] + d.y * s.view.m[1][j] + d.z * s.view.m[2][j];
    const float len = std::sqrt(cam[0] * cam[0] + cam[1] * cam[1] + cam[2] * cam[2]);
    // The light's direction points away from it, so the sign is flipped: (0, 0, 2) under an
    // identity view gives (0, 0, -1). A zero direction gives a zero vector, and the light then
    // adds only its ambient part.
    const float scale = len > 0.0f && std::isfinite(len) ? -1.0f / len : 0.0f;
    VertexStage::Light& o = out->lights[out->lightCount++];
    for (int j = 0; j < 3; ++j) o.toLight[j] = cam[j] * scale;
    o.diffuse[0] = l.Diffuse.r;
    o.diffuse[1] = l.Diffuse.g;
    o.diffuse[2] = l.Diffuse.b;
    const float la[3] = {l.Ambient.r, l.Ambient.g, l.Ambient.b};
    // Ambient light from a directional source depends on neither normal nor distance, so it is
    // folded in once per draw.
    for (int c = 0; c < 3; ++c) out->base[c] += ma[c] * la[c];
  }
}

// NaN-safe: a NaN colour comes out black, never as an undefined conversion.
F4 Clamp01(F4 v) {
  const F4 one = F4{} + 1.0f, zero = F4{};
  return Select(v > 0.0f, Select(v < 1.0f, v, one), zero);
}

F4 ReadColour(const uint8_t* src) {
  D3DCOLOR c;
  // Copied bytewise, since a vertex need not be aligned for a DWORD.
  std::memcpy(&c, src, sizeof c);
  return F4{Byte(c, 16), Byte(c, 8), Byte(c, 0), 0.0f};
}

// Colour = clamp01(Me + Ma*Ga + sum(Ma*La + Md*Ld*max(0, N.L))), scaled to 0..255.
F4 LightVertex(const VertexStage& st, const uint8_t* src) {
  // Without a normal this stays zero, each dot product is zero and only the base colour remains.
  F4 n = {};
  if (st.layout.normal >= 0) {
    float raw[3];
    std::memcpy(raw, src + st.layout.normal, sizeof raw);
    n = (raw[0] * st.normalRows[0] + raw[1] * st.normalRows[1]) + raw[2] * st.normalRows[2];
  }
  // A vertex colour replaces the material's diffuse without looking at the source states. That
  // holds because NeedsFullLighting sends any other choice of sources to the full model.
  const F4 md = st.layout.diffuse >= 0 ? ReadColour(src + st.layout.diffuse) / 255.0f : st.materialDiffuse4;
  F4 acc = st.base4;
  for (int i = 0; i < st.lightCount; ++i) {
    const VertexStage::Light& l = st.lights[i];
    const float dot = n[0] * l.toLight[0] + n[1] * l.toLight[1] + n[2] * l.toLight[2];
    // Written as a negation so that a NaN is skipped along with surfaces facing away.
    if (!(dot > 0.0f)) continue;
    acc += md * l.diffuse4 * dot;
  }
  return Clamp01(acc) * 255.0f;
}

F4 Lanes(float x, float y, float z, float w) { return F4{x, y, z, w}; }

// The lane copies of the stage's matrices and colours.
void PrepareLanes(VertexStage* st) {
  for (int i = 0; i < 4; ++i) st->wvpRows[i] = Lanes(st->wvp[i][0], st->wvp[i][1], st->wvp[i][2], st->wvp[i][3]);
  for (int i = 0; i < 3; ++i) st->normalRows[i] = Lanes(st->normal[i][0], st->normal[i][1], st->normal[i][2], 0.0f);
  st->base4 = Lanes(st->base[0], st->base[1], st->base[2], 0.0f);
  st->materialDiffuse4 = Lanes(st->materialDiffuse[0], st->materialDiffuse[1], st->materialDiffuse[2], 0.0f);
  for (int i = 0; i < st->lightCount; ++i) {
    VertexStage::Light& l = st->lights[i];
    l.diffuse4 = Lanes(l.diffuse[0], l.diffuse[1], l.diffuse[2], 0.0f);
  }
}

}  // namespace

void PrepareVertexStage(const DeviceState& s, const FvfLayout& layout, const Viewport& viewport, bool full,
                        VertexStage* out) {
  out->layout = layout;
  out->viewport = viewport;
  out->full = full;
  float(&wv)[4][4] = out->wv;
  Multiply(s.world, s.view, wv);
  D3DMATRIX wvm;
  std::memcpy(wvm.m, wv, sizeof wv);
  Multiply(wvm, s.projection, out->wvp);
  InverseTranspose3(wv, out->normal);
  out->lighting = s.lighting;
  // The full pipeline needs alpha and specular, so its lit draws use the full model even where the
  // simple one would do. The lit block is filled only when this flag is set.
  out->fullLighting = s.lighting && (full || NeedsFullLighting(s));
  if (out->fullLighting) PrepareFullLighting(s, &out->lit);
  PrepareLights(s, out);
  // Must follow the matrix and light setup, because it copies their scalar results, including
  // lightCount lights.
  PrepareLanes(out);
  // Fog mode none is what a disabled fog leaves behind, whatever the vertex mode state says.
  out->fog = {};
  if (s.Render(D3DRS_FOGENABLE))
    out->fog = {s.Render(D3DRS_FOGVERTEXMODE), s.RenderFloat(D3DRS_FOGSTART), s.RenderFloat(D3DRS_FOGEND),
                s.RenderFloat(D3DRS_FOGDENSITY)};
}

void ProcessVertex(const VertexStage& st, const uint8_t* src, PostVertex* out) {
  float p[3];
  // The position is read from the start of the vertex; w is taken as 1, which is why the fourth
  // row is added unscaled.
  std::memcpy(p, src, sizeof p);
  const F4 clip = ((p[0] * st.wvpRows[0] + p[1] * st.wvpRows[1]) + p[2] * st.wvpRows[2]) + st.wvpRows[3];
  ClipVertex& c = out->clip;
  c.x = clip[0];
  c.y = clip[1];
  c.z = clip[2];
  c.w = clip[3];

  if (st.full) {
    FullVertexAttributes(st, src, c.attr);
  } else {
    // An unlit vertex without a colour is white.
    F4 colour = F4{} + 255.0f;
    if (st.fullLighting) {
      float diffuse[4], specular[3];
      LightFull(st, src, diffuse, specular);
      colour = F4{diffuse[0], diffuse[1], diffuse[2], 0.0f};
    } else if (st.lighting) {
      colour = LightVertex(st, src);
    } else if (st.layout.diffuse >= 0) {
      colour = ReadColour(src + st.layout.diffuse);
    }
    // The basic path writes only these five attributes; the rest of attr keeps its old contents.
    c.attr[kAttrR] = colour[0];
    c.attr[kAttrG] = colour[1];
    c.attr[kAttrB] = colour[2];
    float uv[2] = {0.0f, 0.0f};
    if (st.layout.tex >= 0) std::memcpy(uv, src + st.layout.tex, sizeof uv);
    c.attr[kAttrU] = uv[0];
    c.attr[kAttrV] = uv[1];
  }

  uint32_t code = Outcode(c, st.viewport.guard);
  // Only a vertex that needs no clipping and is valid gets a screen position, and a failed
  // projection marks it invalid. Readers must check the outcode before using screen.
  if (!(code & (kNeedsClip | kOutInvalid)) && !ProjectVertex(c, st.viewport, &out->screen)) code |= kOutInvalid;
  out->outcode = code;
}
