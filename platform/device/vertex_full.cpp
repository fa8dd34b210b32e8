// The full vertex lighting model and the full pipeline's vertex attributes.
#include "platform/device/vertex_full.h"

#include <cmath>
#include <cstring>

namespace {

// Lights a vertex in camera space and fills the attributes the full pixel pipeline reads.
// PrepareFullLighting runs once per draw and turns lights, material and source states into
// constants; LightFull then runs per vertex, finding position, normal and material colours,
// summing the lights through AddLight and Reach, and applying the material last.
// FullVertexAttributes calls LightFull only when lighting is on, and otherwise reads the colours
// from the vertex. The enum's order is shared by the material and source arrays, so they have to
// change together.
enum Material { kDiffuse, kAmbient, kSpecular, kEmissive };

void Copy3(const float in[3], float out[3]) { out[0] = in[0], out[1] = in[1], out[2] = in[2]; }
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scales to unit length; a zero or non-finite vector becomes zero.
void Normalize(float v[3]) {
  // The squares can overflow for a finite vector too: a component of 1e20 gives an infinite
  // length, and the result is zero.
  const float len = std::sqrt(Dot(v, v));
  const float scale = len > 0.0f && std::isfinite(len) ? 1.0f / len : 0.0f;
  for (int i = 0; i < 3; ++i) v[i] *= scale;
}

// Pass w = 1 for a point, which adds the view's translation row, and 0 for a direction, which must
// not move.
void ToCamera(const D3DVECTOR& v, const D3DMATRIX& view, float w, float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = v.x * view.m[0][j] + v.y * view.m[1][j] + v.z * view.m[2][j] + w * view.m[3][j];
}

void Rgba(const D3DCOLORVALUE& c, float out[4]) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

// Channels come out as r, g, b, a in 0..1: 0xFF804000 gives about 0.502, 0.251, 0 and 1.
void ReadColour(const uint8_t* src, float out[4]) {
  D3DCOLOR c;
  std::memcpy(&c, src, sizeof c);
  out[0] = float((c >> 16) & 0xFFu) / 255.0f;
  out[1] = float((c >> 8) & 0xFFu) / 255.0f;
  out[2] = float(c & 0xFFu) / 255.0f;
  out[3] = float(c >> 24) / 255.0f;
}

float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN gives 0

// Fills the fields for any type of light; AddLight and Reach decide by type which of them count.
void PrepareLight(const D3DLIGHT8& l, const D3DMATRIX& view, FullLighting::Light* o) {
  o->type = l.Type;
  ToCamera(l.Position, view, 1.0f, o->position);
  float dir[3];
  ToCamera(l.Direction, view, 0.0f, dir);
  Normalize(dir);
  Copy3(dir, o->axis);
  for (int i = 0; i < 3; ++i) o->toLight[i] = -dir[i];
  const float d[3] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b}, s[3] = {l.Specular.r, l.Specular.g, l.Specular.b};
  const float a[3] = {l.Ambient.r, l.Ambient.g, l.Ambient.b};
  Copy3(d, o->diffuse);
  Copy3(s, o->specular);
  Copy3(a, o->ambient);
  o->range = l.Range;
  o->att0 = l.Attenuation0;
  o->att1 = l.Attenuation1;
  o->att2 = l.Attenuation2;
  // Theta and Phi are whole cone angles in radians, while Reach compares against the angle from
  // the axis, hence the halves. Taking the cosines here spares each vertex the work.
  o->cosHalfTheta = std::cos(l.Theta * 0.5f);
  o->cosHalfPhi = std::cos(l.Phi * 0.5f);
  o->falloff = l.Falloff;
}

// Atten * Spot for a light at distance `distance` along unit `toLight`.
float Reach(const FullLighting::Light& l, float distance, const float toLight[3]) {
  // Comes before the range test, so a directional light ignores range and attenuation.
  if (l.type == D3DLIGHT_DIRECTIONAL) return 1.0f;
  if (distance > l.range) return 0.0f;
  // With terms 1, 0 and 0.25 at distance 2 this is 1 + 0 + 1 = 2, so half the light arrives.
  const float denominator = l.att0 + l.att1 * distance + l.att2 * distance * distance;
  // Our choice where the platform leaves it open: no attenuation terms at all
  // leave the light unattenuated rather than infinitely bright.
  float reach = denominator > 0.0f ? 1.0f / denominator : 1.0f;
  if (l.type == D3DLIGHT_SPOT) {
    // The cosine of the angle between the cone's axis and the ray to the vertex. toLight runs from
    // the vertex back to the light, so it is negated.
    const float rho = -Dot(toLight, l.axis);
    // Testing the outer cone first also protects the division below: when theta equals or exceeds
    // phi, whatever gets past this line is already inside the inner cone.
    if (rho <= l.cosHalfPhi) return 0.0f;
    if (rho <= l.cosHalfTheta) {
      // Cosines of 0.5 outside and 0.9 inside with rho 0.7 give 0.2 / 0.4 = 0.5; a falloff of 2
      // makes that 0.25.
      const float t = (rho - l.cosHalfPhi) / (l.cosHalfTheta - l.cosHalfPhi);
      reach *= l.falloff == 1.0f ? t : std::pow(t, l.falloff);
    }
  }
  return reach;
}

// The four material colours for this vertex, by their sources.
void MaterialColours(const VertexStage& st, const uint8_t* src, float m[4][4]) {
  float colour1[4] = {}, colour2[4] = {};
  const bool has1 = st.layout.diffuse >= 0, has2 = st.layout.specular >= 0;
  if (has1) ReadColour(src + st.layout.diffuse, colour1);
  if (has2) ReadColour(src + st.layout.specular, colour2);
  for (int k = 0; k < 4; ++k) {
    const DWORD from = st.lit.source[k];
    // A source naming a colour the vertex lacks falls back to the material, so c always points at
    // valid values.
    const float* c = from == D3DMCS_COLOR1 && has1   ? colour1
                     : from == D3DMCS_COLOR2 && has2 ? colour2
                                                     : st.lit.material[k];
    for (int ch = 0; ch < 4; ++ch) m[k][ch] = c[ch];
  }
}

// 1 means no fog and 0 full fog.
float FogFactor(const VertexFog& f, float depth) {
  switch (f.mode) {
    case D3DFOG_LINEAR:
      // Our choice where the platform leaves it open: start == end is a wall at that depth.
      if (f.end == f.start) return depth < f.end ? 1.0f : 0.0f;
      // Start 10, end 50 and depth 20 give 30 / 40 = 0.75; depths before the start clamp to 1.
      return Clamp01((f.end - depth) / (f.end - f.start));
    case D3DFOG_EXP: return Clamp01(std::exp(-(f.density * depth)));
    // The sign applies once, so this is e to the minus square: density 0.5 at depth 4 gives e^-4,
    // about 0.018.
    case D3DFOG_EXP2: return Clamp01(std::exp(-(f.density * depth) * (f.density * depth)));
    default: return 1.0f;
  }
}

void CameraPosition(const VertexStage& st, const uint8_t* src, float out[3]) {
  float p[3];
  std::memcpy(p, src, sizeof p);
  for (int j = 0; j < 3; ++j) out[j] = p[0] * st.wv[0][j] + p[1] * st.wv[1][j] + p[2] * st.wv[2][j] + st.wv[3][j];
}

void CameraNormal(const VertexStage& st, const uint8_t* src, float n[3]) {
  // A vertex without a normal gets zero, which leaves only its emissive and ambient light.
  n[0] = n[1] = n[2] = 0.0f;
  if (st.layout.normal < 0) return;
  float raw[3];
  std::memcpy(raw, src + st.layout.normal, sizeof raw);
  for (int j = 0; j < 3; ++j) n[j] = raw[0] * st.normal[0][j] + raw[1] * st.normal[1][j] + raw[2] * st.normal[2][j];
  // Has to follow the transform, since a scaled world changes the length of the normal.
  if (st.lit.normalize) Normalize(n);
}

// Light totals before any material colour is applied, so LightFull multiplies by the material just
// once.
struct LightSums {
  float ambient[3], diffuse[3], specular[3];
};

void AddLight(const VertexStage& st, const FullLighting::Light& l, const float pos[3], const float n[3],
              LightSums* sum) {
  float toLight[3];
  float distance = 0.0f;
  if (l.type == D3DLIGHT_DIRECTIONAL) {
    Copy3(l.toLight, toLight);
  } else {
    for (int i = 0; i < 3; ++i) toLight[i] = l.position[i] - pos[i];
    // The distance must be taken before Normalize overwrites the vector.
    distance = std::sqrt(Dot(toLight, toLight));
    Normalize(toLight);
  }
  const float reach = Reach(l, distance, toLight);
  if (!(reach > 0.0f)) return;
  // Ambient light is added before the facing test: it reaches surfaces turned away, but still
  // fades with distance and cone.
  for (int c = 0; c < 3; ++c) sum->ambient[c] += l.ambient[c] * reach;
  const float nl = Dot(n, toLight);
  // A surface facing away gets no diffuse light but goes on to the specular part, which depends
  // only on the half vector.
  if (nl > 0.0f)
    for (int c = 0; c < 3; ++c) sum->diffuse[c] += l.diffuse[c] * (nl * reach);
  if (!st.lit.specular) return;
  float h[3];
  if (st.lit.localViewer) {
    float eye[3] = {-pos[0], -pos[1], -pos[2]};
    Normalize(eye);
    for (int i = 0; i < 3; ++i) h[i] = eye[i] + toLight[i];
  } else {
    // The viewer at infinity: the direction towards it is -z for every vertex.
    h[0] = toLight[0], h[1] = toLight[1], h[2] = toLight[2] - 1.0f;
  }
  // If the two directions cancel, h becomes zero and the test below drops the highlight.
  Normalize(h);
  const float nh = Dot(n, h);
  // Also keeps a negative base out of pow, which would give NaN for a fractional power.
  if (!(nh > 0.0f)) return;
  const float term = std::pow(nh, st.lit.power) * reach;
  for (int c = 0; c < 3; ++c) sum->specular[c] += l.specular[c] * term;
}

}  // namespace

// Each test here matches something LightVertex takes for granted, so a change to either has to be
// made in both. The specular source is not tested, because it matters only with specular enabled,
// which already returns true.
bool NeedsFullLighting(const DeviceState& s) {
  if (s.Render(D3DRS_SPECULARENABLE) || s.Render(D3DRS_NORMALIZENORMALS)) return true;
  if (!s.Render(D3DRS_COLORVERTEX) || s.Render(D3DRS_DIFFUSEMATERIALSOURCE) != D3DMCS_COLOR1 ||
      s.Render(D3DRS_AMBIENTMATERIALSOURCE) != D3DMCS_MATERIAL ||
      s.Render(D3DRS_EMISSIVEMATERIALSOURCE) != D3DMCS_MATERIAL)
    return true;
  for (const LightSlot& slot : s.lights)
    if (slot.enabled && slot.light.Type != D3DLIGHT_DIRECTIONAL) return true;
  return false;
}

void PrepareFullLighting(const DeviceState& s, FullLighting* out) {
  out->lightCount = 0;
  for (const LightSlot& slot : s.lights)
    if (slot.enabled && out->lightCount < kMaxActiveLights)
      PrepareLight(slot.light, s.view, &out->lights[out->lightCount++]);
  out->ambient[0] = float((s.ambient >> 16) & 0xFFu) / 255.0f;
  out->ambient[1] = float((s.ambient >> 8) & 0xFFu) / 255.0f;
  out->ambient[2] = float(s.ambient & 0xFFu) / 255.0f;
  const D3DMATERIAL8& m = s.material;
  Rgba(m.Diffuse, out->material[kDiffuse]);
  Rgba(m.Ambient, out->material[kAmbient]);
  Rgba(m.Specular, out->material[kSpecular]);
  Rgba(m.Emissive, out->material[kEmissive]);
  const bool vertexColours = s.Render(D3DRS_COLORVERTEX) != 0;
  const DWORD sources[4] = {s.Render(D3DRS_DIFFUSEMATERIALSOURCE), s.Render(D3DRS_AMBIENTMATERIALSOURCE),
                            s.Render(D3DRS_SPECULARMATERIALSOURCE), s.Render(D3DRS_EMISSIVEMATERIALSOURCE)};
  // With vertex colours off, the source states are overruled and each colour comes from the
  // material.
  for (int k = 0; k < 4; ++k) out->source[k] = vertexColours ? sources[k] : D3DMCS_MATERIAL;
  out->power = m.Power;
  out->specular = s.Render(D3DRS_SPECULARENABLE) != 0;
  out->localViewer = s.Render(D3DRS_LOCALVIEWER) != 0;
  out->normalize = s.Render(D3DRS_NORMALIZENORMALS) != 0;
}

void LightFull(const VertexStage& st, const uint8_t* src, float diffuse[4], float specular[3]) {
  float pos[3], n[3], m[4][4];
  CameraPosition(st, src, pos);
  CameraNormal(st, src, n);
  MaterialColours(st, src, m);
  LightSums sum{};
  for (int i = 0; i < st.lit.lightCount; ++i) AddLight(st, st.lit.lights[i], pos, n, &sum);
  for (int c = 0; c < 3; ++c) {
    // Clamping waits for the whole sum. Emissive 0.1, ambient 0.5 * 0.2 and diffuse 0.8 * 1.2 make
    // 1.16, which ends as 255.
    const float lit =
        m[kEmissive][c] + m[kAmbient][c] * (st.lit.ambient[c] + sum.ambient[c]) + m[kDiffuse][c] * sum.diffuse[c];
    diffuse[c] = Clamp01(lit) * 255.0f;
    specular[c] = Clamp01(m[kSpecular][c] * sum.specular[c]) * 255.0f;
  }
  // Alpha comes from the diffuse source alone; no light changes it.
  diffuse[3] = Clamp01(m[kDiffuse][3]) * 255.0f;
}

void FullVertexAttributes(const VertexStage& st, const uint8_t* src, float attr[kAttrCount]) {
  float diffuse[4] = {255.0f, 255.0f, 255.0f, 255.0f}, specular[3] = {0.0f, 0.0f, 0.0f};
  if (st.lighting) {
    LightFull(st, src, diffuse, specular);
  } else {
    float c[4];
    if (st.layout.diffuse >= 0) {
      ReadColour(src + st.layout.diffuse, c);
      // Dividing by 255 and multiplying back can land just below the byte, so adding 0.5 before
      // truncating restores the exact value.
      for (int ch = 0; ch < 4; ++ch) diffuse[ch] = float(int(c[ch] * 255.0f + 0.5f));
    }
    if (st.layout.specular >= 0) {
      ReadColour(src + st.layout.specular, c);
      for (int ch = 0; ch < 3; ++ch) specular[ch] = float(int(c[ch] * 255.0f + 0.5f));
    }
  }
  attr[kAttrR] = diffuse[0], attr[kAttrG] = diffuse[1], attr[kAttrB] = diffuse[2], attr[kAttrA] = diffuse[3];
  attr[kAttrSpecR] = specular[0], attr[kAttrSpecG] = specular[1], attr[kAttrSpecB] = specular[2];
  attr[kAttrFog] = 1.0f;
  if (st.fog.mode != D3DFOG_NONE) {
    float pos[3];
    CameraPosition(st, src, pos);
    // Fog depth is camera-space z, not the distance to the viewer.
    attr[kAttrFog] = FogFactor(st.fog, pos[2]);
  }
  float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Eight bytes are one pair of floats; a missing pair stays (0, 0).
  if (st.layout.tex >= 0) std::memcpy(uv, src + st.layout.tex, 8);
  if (st.layout.tex1 >= 0) std::memcpy(uv + 2, src + st.layout.tex1, 8);
  attr[kAttrU] = uv[0], attr[kAttrV] = uv[1], attr[kAttrU1] = uv[2], attr[kAttrV1] = uv[3];
}
