// The state table's scenes and the states applied to our device.
#include "tests/state_compare/state_scenes.h"

#include <cmath>

namespace {

// Generates meshes, textures and matrices in code, and loads a GlStates into a device. BuildScene
// empties two meshes, then the shape builders append vertices and 16-bit indices, mostly through
// Quad. The view is the identity, so z in the geometry is the distance from the camera and must
// stay between the near and far planes. ApplyToDevice runs before each draw and sets its whole
// list of states, so the tested part keeps nothing that was set for the wall.
constexpr float kPi = 3.14159265f;

// Corners must go round the quad in order, since both triangles share the diagonal from corner 0
// to 2. With 4 vertices already present, the indices are 4, 5, 6 and 4, 6, 7. The mesh must stay
// within 65536 vertices or base wraps.
void Quad(Mesh* m, const SceneVertex corners[4]) {
  const uint16_t base = uint16_t(m->vertices.size());
  for (int i = 0; i < 4; ++i) m->vertices.push_back(corners[i]);
  // Clockwise on screen as seen from the camera: drawn under the default culling.
  m->indices.insert(m->indices.end(),
                    {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
}

// A wall at depth z facing the camera, with coordinates 0 .. repeat.
void Wall(Mesh* m, float z, float half, float repeat, D3DCOLOR colour) {
  const SceneVertex c[4] = {{-half, half, z, 0, 0, -1, colour, 0, 0},
                            {half, half, z, 0, 0, -1, colour, repeat, 0},
                            {half, -half, z, 0, 0, -1, colour, repeat, repeat},
                            {-half, -half, z, 0, 0, -1, colour, 0, repeat}};
  Quad(m, c);
}

// Unit sphere centred at z = 4. Each row has kLon + 1 vertices: the last repeats the first's
// position with u = 4 instead of 0, so the texture doesn't run backwards across the seam.
void Sphere(Mesh* m) {
  constexpr int kLon = 32, kLat = 16;
  for (int j = 0; j <= kLat; ++j)
    for (int i = 0; i <= kLon; ++i) {
      const float theta = kPi * float(j) / kLat, phi = 2 * kPi * float(i) / kLon;
      const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta), nz = std::sin(theta) * std::sin(phi);
      // nx and ny lie in -1 .. 1, so these channels stay within 1 .. 255 and can't spill into
      // their neighbours.
      const D3DCOLOR colour =
          0xFF000000u | uint32_t(128 + 127 * nx) << 16 | uint32_t(200) << 8 | uint32_t(128 + 127 * ny);
      m->vertices.push_back({nx, ny, nz + 4.0f, nx, ny, nz, colour, float(i) / kLon * 4, float(j) / kLat * 2});
    }
  for (int j = 0; j < kLat; ++j)
    for (int i = 0; i < kLon; ++i) {
      // b is the vertex below a, 33 further on; the first cell gives 0, 1, 33 and 1, 34, 33,
      // clockwise on the near side.
      const uint16_t a = uint16_t(j * (kLon + 1) + i), b = uint16_t(a + kLon + 1);
      m->indices.insert(m->indices.end(), {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b});
    }
}

void Layers(Mesh* m) {
  const D3DCOLOR colours[3] = {0x40FF4020, 0xA020C040, 0xD04060FF};
  for (int k = 0; k < 3; ++k) {
    // The first layer runs from depth 4.8 on its left to 3.2 on its right, the middle one is flat
    // at 4, and the last runs from 3.2 to 4.8. The colour changes at the corners below leave alpha
    // alone.
    const float x = -1.2f + 0.9f * float(k), tilt = 0.8f - 0.8f * float(k);
    const SceneVertex c[4] = {{x - 0.9f, 0.9f, 4.0f + tilt, 0, 0, -1, colours[k], 0, 0},
                              {x + 0.9f, 0.9f, 4.0f - tilt, 0, 0, -1, colours[k] ^ 0x00303030u, 2, 0},
                              {x + 0.9f, -0.9f, 4.0f - tilt, 0, 0, -1, colours[k], 2, 2},
                              {x - 0.9f, -0.9f, 4.0f + tilt, 0, 0, -1, colours[k] | 0x00202020u, 0, 2}};
    Quad(m, c);
  }
}

// A slope rising away from the camera and widening with depth, so that it
// fills the frame with no edge in view (an edge's pixels depend on how its
// vertices are snapped, not on the state tested); in small quads, so that
// per-vertex fog follows the depth closely.
void Floor(Mesh* m, float u0, float u1) {
  constexpr int kSteps = 16;
  const D3DCOLOR c = 0xFFFFFFFF;
  for (int j = 0; j < kSteps; ++j)
    for (int i = 0; i < kSteps; ++i) {
      auto at = [&](int a, int b) {
        // Depth runs from 1.2 to 19, inside the projection's 1 .. 20. The near edge at y = -1 lies
        // below the view (0.69 down at that depth), the far one at 11.5 above it (11.0).
        const float fx = float(a) / kSteps, fz = float(b) / kSteps, z = 1.2f + 17.8f * fz;
        const float half = 1 + 0.9f * z, y = -1 + 0.7f * (z - 1.2f);
        return SceneVertex{(2 * fx - 1) * half, y, z, 0, 0.82f, -0.57f, c, u0 + (u1 - u0) * fx, u0 + (u1 - u0) * fz};
      };
      const SceneVertex corners[4] = {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)};
      Quad(m, corners);
    }
}

Ref<Direct3DTexture8> Texture(int size, bool mipmapped, uint32_t (*texel)(int x, int y, int size)) {
  Ref<Direct3DTexture8> t = MakeRef<Direct3DTexture8>();
  for (int s = size; s >= 1; s /= 2) {
    Direct3DTexture8::Level level{s, s, {}};
    // Smaller levels pick base texels without averaging: in a 32-texel texture, level 16 takes
    // every second one.
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) level.texels.push_back(texel(x * size / s, y * size / s, size));
    t->levels.push_back(std::move(level));
    if (!mipmapped) break;
  }
  return t;
}

}  // namespace

void BuildScene(Geometry g, Mesh* wall, Mesh* tested) {
  *wall = Mesh{};
  *tested = Mesh{};
  // At depth 9 the view reaches 5.2 up and down, so a half size of 6 covers the height; in a 4:3
  // picture the clear colour shows at both sides.
  Wall(wall, 9.0f, 6.0f, 3.0f, 0xFFC0C0C0);
  switch (g) {
    case Geometry::kSphere: Sphere(tested); break;
    case Geometry::kLayers: Layers(tested); break;
    case Geometry::kFloor: Floor(tested, -0.5f, 1.5f); break;
    case Geometry::kFarFloor: Floor(tested, 0, 12); break;
  }
}

// Neighbouring texels differ by a few levels only, so the sixteenth of a
// pixel by which our vertices are snapped moves no colour by more than the
// tolerance; blocks of 16 texels and the wrap seams keep the modes apart.
Ref<Direct3DTexture8> AlphaChecker() {
  return Texture(32, true, [](int x, int y, int size) {
    const uint32_t block = ((x / 16) ^ (y / 16)) & 1 ? 40 : 0;
    const uint32_t alpha = uint32_t(x * 255 / (size - 1));
    // Blue must not go below zero, or the unsigned result would spoil the other channels. Its
    // minimum is 34, at x = y = 31, where block is 0.
    return alpha << 24 | (40 + 5 * uint32_t(x) + block) << 16 | (60 + 5 * uint32_t(y)) << 8 |
           (220 - 3 * uint32_t(x + y) - block);
  });
}

// Periodic without a seam: the mip rows compare levels, not wrap edges.
Ref<Direct3DTexture8> Tile() {
  return Texture(32, true, [](int x, int y, int) {
    // Rises 0 .. 15 and falls back, so texels 31 and 0 match across the wrap. Works for size 32
    // only.
    const uint32_t dx = uint32_t(x < 16 ? x : 31 - x), dy = uint32_t(y < 16 ? y : 31 - y);
    return 0xFF000000u | (60 + 6 * dx) << 16 | (80 + 5 * dy) << 8 | (220 - 3 * (dx + dy));
  });
}

Ref<Direct3DTexture8> Smooth() {
  return Texture(16, false, [](int x, int y, int) {
    return 0x80000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | uint32_t(255 - x * 8);
  });
}

// Row-vector layout, translation in the last row. Scale 0.5 moves z by 2, so the centre stays at 4
// * 0.5 + 2 = 4; scale 1 gives the identity.
D3DMATRIX SceneWorld(float scale) {
  D3DMATRIX m{};
  m.m[0][0] = m.m[1][1] = m.m[2][2] = scale;
  m.m[3][2] = 4.0f * (1.0f - scale);  // scaled about the sphere's centre
  m.m[3][3] = 1;
  return m;
}

// Left-handed, 60 degrees across the height, near 1, far 20.
D3DMATRIX SceneProjection(int width, int height) {
  const float n = 1, f = 20, ys = 1.0f / std::tan(kPi / 6), xs = ys * float(height) / float(width);
  D3DMATRIX m{};
  m.m[0][0] = xs;
  m.m[1][1] = ys;
  m.m[2][2] = f / (f - n);
  m.m[2][3] = 1;
  // Depth 1 maps to 0 and depth 20 to 1 after the divide by w, which is z.
  m.m[3][2] = -n * f / (f - n);
  return m;
}

namespace {

bool Stage(Direct3DDevice8* d, DWORD i, const GlStates::Stage& st) {
  bool ok = d->SetTexture(i, const_cast<Direct3DTexture8*>(st.texture)) == D3D_OK;
  // Disabling the colour operation also ends the stage cascade here.
  if (!st.texture)
    return ok && d->SetTextureStageState(i, D3DTSS_COLOROP, D3DTOP_DISABLE) == D3D_OK &&
           d->SetTextureStageState(i, D3DTSS_ALPHAOP, D3DTOP_DISABLE) == D3D_OK;
  const DWORD filter = st.linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  const DWORD states[][2] = {
      {D3DTSS_COLOROP, st.colorOp},   {D3DTSS_COLORARG1, st.colorArg1}, {D3DTSS_COLORARG2, st.colorArg2},
      {D3DTSS_ALPHAOP, st.alphaOp},   {D3DTSS_ALPHAARG1, st.alphaArg1}, {D3DTSS_ALPHAARG2, st.alphaArg2},
      {D3DTSS_ADDRESSU, st.addressU}, {D3DTSS_ADDRESSV, st.addressV},   {D3DTSS_BORDERCOLOR, st.border},
      {D3DTSS_MAGFILTER, filter},     {D3DTSS_MINFILTER, filter},       {D3DTSS_MIPFILTER, st.mipFilter},
      {D3DTSS_TEXCOORDINDEX, 0}};
  for (const auto& s : states) ok = ok && d->SetTextureStageState(i, s[0], s[1]) == D3D_OK;
  return ok;
}

// Render states take a DWORD, so floats pass as raw bits: 2.0f becomes 0x40000000, not 2.
DWORD FloatBits(float f) {
  DWORD d;
  static_assert(sizeof d == sizeof f);
  __builtin_memcpy(&d, &f, sizeof d);
  return d;
}

}  // namespace

bool ApplyToDevice(const GlStates& s, Direct3DDevice8* d) {
  const DWORD states[][2] = {
      {D3DRS_LIGHTING, s.lighting},
      {D3DRS_AMBIENT, s.ambient},
      {D3DRS_SPECULARENABLE, s.specular},
      {D3DRS_LOCALVIEWER, s.localViewer},
      {D3DRS_NORMALIZENORMALS, s.normalize},
      {D3DRS_AMBIENTMATERIALSOURCE, s.ambientSource},
      {D3DRS_ALPHABLENDENABLE, s.blend},
      {D3DRS_SRCBLEND, s.srcBlend},
      {D3DRS_DESTBLEND, s.destBlend},
      {D3DRS_ALPHATESTENABLE, s.alphaTest},
      {D3DRS_ALPHAFUNC, s.alphaFunc},
      {D3DRS_ALPHAREF, s.alphaRef},
      {D3DRS_ZFUNC, s.zFunc},
      {D3DRS_ZWRITEENABLE, s.zWrite},
      {D3DRS_CULLMODE, s.cullMode},
      {D3DRS_FILLMODE, s.fillMode},
      {D3DRS_SHADEMODE, s.shadeMode},
      {D3DRS_FOGENABLE, s.fogMode != D3DFOG_NONE},
      {D3DRS_FOGVERTEXMODE, s.fogMode},
      {D3DRS_FOGSTART, FloatBits(s.fogStart)},
      {D3DRS_FOGEND, FloatBits(s.fogEnd)},
      {D3DRS_FOGDENSITY, FloatBits(s.fogDensity)},
      {D3DRS_FOGCOLOR, s.fogColor},
      {D3DRS_TEXTUREFACTOR, s.textureFactor},
  };
  bool ok = true;
  // The first refusal stops all later calls, leaving the device partly set.
  for (const auto& st : states) ok = ok && d->SetRenderState(st[0], st[1]) == D3D_OK;
  ok = ok && d->SetMaterial(s.material) == D3D_OK;
  for (DWORD i = 0; i < 8; ++i) {
    if (i < s.lights.size()) ok = ok && d->SetLight(i, s.lights[i]) == D3D_OK;
    // Unused slots are switched off so that lights from an earlier call don't linger; lights past
    // the eighth are ignored.
    ok = ok && d->LightEnable(i, i < s.lights.size()) == D3D_OK;
  }
  ok = ok && Stage(d, 0, s.stages[0]);
  ok = ok && Stage(d, 1, s.stages[0].texture ? s.stages[1] : GlStates::Stage{});
  return ok;
}
