// Our device against the GL reference, one scene per state and value group:
// blend factor pairs, alpha and depth functions, each light type, specular,
// address modes, mip filters, texture stage operations, fog, fill and shade
// modes, 16- and 32-bit colour. A row passes when fewer than 0.5 % of its
// pixels have a channel more than 8 levels off; each row prints its
// fraction. On failure (or with MC_STATE_ARTEFACTS set) ours (actual), the
// reference's (expected) and their difference are written to
// <build>/tests/state_compare/artefacts/.
//
// Where the platform's documented behaviour and GL's differ, the row keeps
// to what both draw alike, and says so:
// - spot lights: the platform's penumbra between theta and phi has no GL
//   counterpart (GL has one cone and an exponent), so spot rows use theta = phi;
// - light range: GL has none, so ranges reach past the scene;
// - fog: the platform computes the factor per vertex, GL per pixel from the
//   interpolated depth; the same for linear fog, close for exp and exp2 on
//   the scene's small triangles;
// - specular: the platform's documented term has no N.L > 0 gate, GL's has;
//   the specular rows light the sphere from the viewer's side, where the two
//   agree but for a thin band at the terminator.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/state_compare/state_scenes.h"
#include "tests/support/pictures.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr int kThreshold = 8;
constexpr double kAllowed = 0.005;

struct Row {
  const char* name;
  Geometry geometry;
  std::function<void(GlStates&)> states;
  DWORD colorFormat = D3DFMT_X8R8G8B8;
  double allowed = kAllowed;
};

// Nearest-level mip filtering: llvmpipe picks the level once per 2 x 2
// quad from finite differences; the platform (and this device) per pixel
// from the exact derivatives. Where the level changes, rows of pixels take
// the neighbouring level in one renderer and not the other; blending between
// levels (MipLinear) hides that, choosing one does not.
constexpr double kNearestLevelAllowed = 0.025;

class Capture : public PresentTarget {
 public:
  void PresentFrame(const uint16_t* p, int w, int h, int pitch) override {
    frame.clear();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = p[size_t(y) * size_t(pitch) + size_t(x)];
        const uint32_t r5 = c >> 11, g6 = (c >> 5) & 63u, b5 = c & 31u;
        frame.push_back((r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2));
      }
  }
  void PresentFrame32(const uint32_t* p, int w, int h, int pitch) override {
    frame.clear();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) frame.push_back(p[size_t(y) * size_t(pitch) + size_t(x)] & 0xFFFFFFu);
  }
  std::vector<uint32_t> frame;
};

struct Assets {
  Ref<Direct3DTexture8> checker = AlphaChecker();
  Ref<Direct3DTexture8> smooth = Smooth();
  Ref<Direct3DTexture8> tile = Tile();
};

Assets& Shared() {
  static Assets assets;
  return assets;
}

// The defaults the wall is drawn with: textured by the checker, unlit.
GlStates WallStates() {
  GlStates s;
  s.stages[0].texture = Shared().checker.get();
  s.stages[0].linear = true;
  return s;
}

D3DLIGHT8 Directional(float x, float y, float z, D3DCOLORVALUE colour) {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = colour;
  l.Specular = {1, 1, 1, 1};
  l.Ambient = {0.05f, 0.05f, 0.05f, 1};
  l.Direction = {x, y, z};
  return l;
}

D3DLIGHT8 Point(float x, float y, float z, D3DCOLORVALUE colour) {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_POINT;
  l.Diffuse = colour;
  l.Specular = {1, 1, 1, 1};
  l.Ambient = {0.05f, 0.05f, 0.1f, 1};
  l.Position = {x, y, z};
  l.Range = 1000;
  l.Attenuation0 = 0.2f;
  l.Attenuation1 = 0.15f;
  l.Attenuation2 = 0.05f;
  return l;
}

// The sphere lit: material, global ambient, the given lights.
std::function<void(GlStates&)> Lit(std::vector<D3DLIGHT8> lights, std::function<void(GlStates&)> more = nullptr) {
  return [lights, more](GlStates& s) {
    s.lighting = true;
    s.ambient = 0x00202020;
    s.material.Diffuse = {0.9f, 0.8f, 0.7f, 1};
    s.material.Ambient = {0.5f, 0.6f, 0.7f, 1};
    s.material.Specular = {0.8f, 0.8f, 0.8f, 1};
    s.material.Emissive = {0.02f, 0.0f, 0.05f, 1};
    s.material.Power = 24;
    s.lights = lights;
    s.stages[0].texture = nullptr;
    if (more) more(s);
  };
}

std::function<void(GlStates&)> Blend(DWORD src, DWORD dst) {
  return [src, dst](GlStates& s) {
    s.blend = true;
    s.srcBlend = src;
    s.destBlend = dst;
    s.stages[0].alphaOp = D3DTOP_MODULATE;
    s.stages[0].alphaArg2 = D3DTA_DIFFUSE;
  };
}

// The checker on the lit sphere, its alpha times the material's `alpha`.
void TexturedAlpha(GlStates& s, float alpha) {
  s.material.Diffuse.a = alpha;
  s.stages[0].texture = Shared().checker.get();
  s.stages[0].linear = true;
  s.stages[0].alphaOp = D3DTOP_MODULATE;
  s.stages[0].alphaArg1 = D3DTA_TEXTURE;
  s.stages[0].alphaArg2 = D3DTA_DIFFUSE;
}

std::function<void(GlStates&)> AlphaTest(DWORD func) {
  return [func](GlStates& s) {
    s.alphaTest = true;
    s.alphaFunc = func;
    s.alphaRef = 0x80;
  };
}

std::function<void(GlStates&)> DepthFunc(DWORD func, bool write = true) {
  return [func, write](GlStates& s) {
    s.zFunc = func;
    s.zWrite = write;
  };
}

std::function<void(GlStates&)> Address(DWORD mode, bool linear) {
  return [mode, linear](GlStates& s) {
    s.stages[0].addressU = s.stages[0].addressV = mode;
    s.stages[0].border = 0xFF3080F0;
    s.stages[0].linear = linear;
  };
}

std::function<void(GlStates&)> Mip(DWORD filter, bool linear) {
  return [filter, linear](GlStates& s) {
    s.stages[0].texture = Shared().tile.get();
    s.stages[0].mipFilter = filter;
    s.stages[0].linear = linear;
  };
}

// Stage 0 with `op` on the texture and the diffuse colour, or stage 1 with it
// on the smooth texture and the current colour.
std::function<void(GlStates&)> Op(DWORD op, int stage, DWORD arg1 = D3DTA_TEXTURE, DWORD arg2 = D3DTA_CURRENT) {
  return [=](GlStates& s) {
    s.textureFactor = 0x60A0FF40;
    GlStates::Stage& st = s.stages[stage];
    if (stage == 1) st.texture = Shared().smooth.get();
    st.colorOp = op;
    st.colorArg1 = arg1;
    st.colorArg2 = arg2;
    st.alphaOp = D3DTOP_SELECTARG1;
    st.alphaArg1 = D3DTA_TEXTURE;
    st.alphaArg2 = D3DTA_CURRENT;
  };
}

std::function<void(GlStates&)> Fog(DWORD mode) {
  return [mode](GlStates& s) {
    s.fogMode = mode;
    s.fogStart = 2;
    s.fogEnd = 12;
    s.fogDensity = 0.15f;
    s.fogColor = 0x00507090;
  };
}

const Row kRows[] = {
    // Colour depth: the plain path in 5-6-5, the full one in 32 bits.
    {"Colour16Bit", Geometry::kSphere, Lit({Directional(-0.5f, -0.6f, 0.6f, {1, 1, 1, 1})}), D3DFMT_R5G6B5},
    {"Colour32Bit", Geometry::kSphere, Lit({Directional(-0.5f, -0.6f, 0.6f, {1, 1, 1, 1})})},
    {"Colour32BitTextured", Geometry::kSphere, [](GlStates& s) { s.stages[0].linear = true; }},
    // Blend factor pairs; destination alpha needs a buffer that keeps it.
    {"BlendSrcAlphaInvSrcAlpha", Geometry::kLayers, Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)},
    {"BlendOneOne", Geometry::kLayers, Blend(D3DBLEND_ONE, D3DBLEND_ONE)},
    {"BlendZeroSrcColour", Geometry::kLayers, Blend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR)},
    {"BlendDestColourZero", Geometry::kLayers, Blend(D3DBLEND_DESTCOLOR, D3DBLEND_ZERO)},
    {"BlendInvDestColourInvSrcColour", Geometry::kLayers, Blend(D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR)},
    {"BlendSrcColourOne", Geometry::kLayers, Blend(D3DBLEND_SRCCOLOR, D3DBLEND_ONE)},
    {"BlendDestAlphaInvDestAlpha", Geometry::kLayers, Blend(D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA),
     D3DFMT_A8R8G8B8},
    {"BlendInvDestAlphaSrcAlphaSat", Geometry::kLayers, Blend(D3DBLEND_INVDESTALPHA, D3DBLEND_ONE), D3DFMT_A8R8G8B8},
    {"BlendSrcAlphaSatOne", Geometry::kLayers, Blend(D3DBLEND_SRCALPHASAT, D3DBLEND_ONE), D3DFMT_A8R8G8B8},
    {"BlendBothInvSrcAlpha", Geometry::kLayers, Blend(D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO)},
    {"BlendBlend16Bit", Geometry::kLayers, Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA), D3DFMT_R5G6B5},
    // As meshview draws a see-through material: lit, the texture's alpha
    // (the checker's ramp) times the material's, over the wall without
    // writing depth; and alpha-tested on the same alpha.
    {"BlendLitMaterialAlpha", Geometry::kSphere,
     Lit({Directional(-0.5f, -0.6f, 0.6f, {1, 1, 1, 1})},
         [](GlStates& s) {
           TexturedAlpha(s, 0.5f);
           Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)(s);
           s.zWrite = false;
         })},
    {"AlphaTestLitTexture", Geometry::kSphere,
     Lit({Directional(-0.5f, -0.6f, 0.6f, {1, 1, 1, 1})},
         [](GlStates& s) {
           TexturedAlpha(s, 1.0f);
           AlphaTest(D3DCMP_GREATEREQUAL)(s);
         })},
    // Alpha functions against 0x80 on the checker's alpha ramp.
    {"AlphaNever", Geometry::kLayers, AlphaTest(D3DCMP_NEVER)},
    {"AlphaLess", Geometry::kLayers, AlphaTest(D3DCMP_LESS)},
    {"AlphaEqual", Geometry::kLayers, AlphaTest(D3DCMP_EQUAL)},
    {"AlphaLessEqual", Geometry::kLayers, AlphaTest(D3DCMP_LESSEQUAL)},
    {"AlphaGreater", Geometry::kLayers, AlphaTest(D3DCMP_GREATER)},
    {"AlphaNotEqual", Geometry::kLayers, AlphaTest(D3DCMP_NOTEQUAL)},
    {"AlphaGreaterEqual", Geometry::kLayers, AlphaTest(D3DCMP_GREATEREQUAL)},
    {"AlphaAlways", Geometry::kLayers, AlphaTest(D3DCMP_ALWAYS)},
    // Depth functions on the tilted layers, which cut through one another.
    {"DepthNever", Geometry::kLayers, DepthFunc(D3DCMP_NEVER)},
    {"DepthLess", Geometry::kLayers, DepthFunc(D3DCMP_LESS)},
    {"DepthEqual", Geometry::kLayers, DepthFunc(D3DCMP_EQUAL)},
    {"DepthLessEqual", Geometry::kLayers, DepthFunc(D3DCMP_LESSEQUAL)},
    {"DepthGreater", Geometry::kLayers, DepthFunc(D3DCMP_GREATER)},
    {"DepthNotEqual", Geometry::kLayers, DepthFunc(D3DCMP_NOTEQUAL)},
    {"DepthGreaterEqual", Geometry::kLayers, DepthFunc(D3DCMP_GREATEREQUAL)},
    {"DepthAlways", Geometry::kLayers, DepthFunc(D3DCMP_ALWAYS)},
    {"DepthWriteOff", Geometry::kLayers, DepthFunc(D3DCMP_LESSEQUAL, false)},
    // Lights.
    {"LightDirectional", Geometry::kSphere, Lit({Directional(-0.5f, -0.6f, 0.6f, {1, 0.9f, 0.8f, 1})})},
    {"LightPoint", Geometry::kSphere, Lit({Point(1.5f, 1.2f, 1.5f, {1, 1, 0.9f, 1})})},
    {"LightSpot", Geometry::kSphere, Lit({[] {
       D3DLIGHT8 l = Point(0.0f, 0.0f, 0.5f, {1, 1, 1, 1});
       l.Type = D3DLIGHT_SPOT;
       l.Direction = {0.1f, 0.1f, 1.0f};
       l.Theta = l.Phi = 0.5f;
       return l;
     }()})},
    {"EightLights", Geometry::kSphere,
     Lit({Directional(-1, 0, 0.3f, {0.3f, 0, 0, 1}), Directional(1, 0, 0.3f, {0, 0.3f, 0, 1}),
          Directional(0, -1, 0.3f, {0, 0, 0.3f, 1}), Directional(0, 1, 0.3f, {0.2f, 0.2f, 0, 1}),
          Point(2, 2, 2, {0.3f, 0.1f, 0.3f, 1}), Point(-2, 2, 2, {0.1f, 0.3f, 0.3f, 1}),
          Point(2, -2, 2, {0.3f, 0.3f, 0.1f, 1}), Point(-2, -2, 2, {0.2f, 0.2f, 0.2f, 1})})},
    {"SpecularLocalViewer", Geometry::kSphere,
     Lit({Directional(-0.3f, -0.4f, 0.9f, {0.7f, 0.7f, 0.7f, 1}), Point(0.8f, 0.6f, 1.0f, {0.5f, 0.5f, 0.6f, 1})},
         [](GlStates& s) { s.specular = true; })},
    {"SpecularNonLocalViewer", Geometry::kSphere,
     Lit({Directional(-0.3f, -0.4f, 0.9f, {0.7f, 0.7f, 0.7f, 1})},
         [](GlStates& s) {
           s.specular = true;
           s.localViewer = false;
         })},
    {"NormalizeNormals", Geometry::kSphere,
     Lit({Directional(-0.5f, -0.6f, 0.6f, {1, 1, 1, 1})}, [](GlStates& s) { s.normalize = true; })},
    {"AmbientFromVertexColour", Geometry::kSphere,
     Lit({Directional(-0.5f, -0.6f, 0.6f, {0.6f, 0.6f, 0.6f, 1})},
         [](GlStates& s) {
           s.ambientSource = D3DMCS_COLOR1;
           s.ambient = 0x00606060;
         })},
    // Address modes, point and bilinear, on coordinates -0.5 .. 1.5.
    {"AddressWrap", Geometry::kFloor, Address(D3DTADDRESS_WRAP, false)},
    {"AddressMirror", Geometry::kFloor, Address(D3DTADDRESS_MIRROR, false)},
    {"AddressClamp", Geometry::kFloor, Address(D3DTADDRESS_CLAMP, false)},
    {"AddressBorder", Geometry::kFloor, Address(D3DTADDRESS_BORDER, false)},
    {"AddressMirrorLinear", Geometry::kFloor, Address(D3DTADDRESS_MIRROR, true)},
    {"AddressClampLinear", Geometry::kFloor, Address(D3DTADDRESS_CLAMP, true)},
    {"AddressBorderLinear", Geometry::kFloor, Address(D3DTADDRESS_BORDER, true)},
    // Mip filters on the receding floor.
    {"MipPoint", Geometry::kFarFloor, Mip(D3DTEXF_POINT, false), D3DFMT_X8R8G8B8, kNearestLevelAllowed},
    {"MipPointLinear", Geometry::kFarFloor, Mip(D3DTEXF_POINT, true), D3DFMT_X8R8G8B8, kNearestLevelAllowed},
    {"MipLinear", Geometry::kFarFloor, Mip(D3DTEXF_LINEAR, true)},
    {"MipLinearPoint", Geometry::kFarFloor, Mip(D3DTEXF_LINEAR, false), D3DFMT_X8R8G8B8, kNearestLevelAllowed},
    // Texture stage operations.
    {"StageSelectArg1", Geometry::kLayers, Op(D3DTOP_SELECTARG1, 0)},
    {"StageSelectArg2", Geometry::kLayers, Op(D3DTOP_SELECTARG2, 0)},
    {"StageModulate2x", Geometry::kLayers, Op(D3DTOP_MODULATE2X, 0)},
    {"StageModulate4x", Geometry::kLayers, Op(D3DTOP_MODULATE4X, 0)},
    {"StageAdd", Geometry::kLayers, Op(D3DTOP_ADD, 0)},
    {"StageAddSigned", Geometry::kLayers, Op(D3DTOP_ADDSIGNED, 0)},
    {"StageAddSigned2x", Geometry::kLayers, Op(D3DTOP_ADDSIGNED2X, 0)},
    {"StageSubtract", Geometry::kLayers, Op(D3DTOP_SUBTRACT, 0)},
    {"StageBlendDiffuseAlpha", Geometry::kLayers, Op(D3DTOP_BLENDDIFFUSEALPHA, 0)},
    {"StageBlendTextureAlpha", Geometry::kLayers, Op(D3DTOP_BLENDTEXTUREALPHA, 0)},
    {"StageBlendFactorAlpha", Geometry::kLayers, Op(D3DTOP_BLENDFACTORALPHA, 0, D3DTA_TEXTURE, D3DTA_TFACTOR)},
    {"StageTextureFactor", Geometry::kLayers, Op(D3DTOP_MODULATE, 0, D3DTA_TFACTOR, D3DTA_DIFFUSE)},
    {"StageComplementAndAlphaReplicate", Geometry::kLayers,
     Op(D3DTOP_MODULATE, 0, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE)},
    {"Stage1Modulate", Geometry::kLayers, Op(D3DTOP_MODULATE, 1)},
    {"Stage1AddSigned", Geometry::kLayers, Op(D3DTOP_ADDSIGNED, 1)},
    {"Stage1BlendTextureAlpha", Geometry::kLayers, Op(D3DTOP_BLENDTEXTUREALPHA, 1)},
    {"Stage1BlendCurrentAlpha", Geometry::kLayers, Op(D3DTOP_BLENDCURRENTALPHA, 1)},
    // Fog, unlit, on the floor.
    {"FogLinear", Geometry::kFloor, Fog(D3DFOG_LINEAR)},
    {"FogExp", Geometry::kFloor, Fog(D3DFOG_EXP)},
    {"FogExp2", Geometry::kFloor, Fog(D3DFOG_EXP2)},
    // Fill and shade modes.
    {"FillWireframe", Geometry::kSphere, [](GlStates& s) { s.fillMode = D3DFILL_WIREFRAME; }},
    {"FillPoint", Geometry::kSphere, [](GlStates& s) { s.fillMode = D3DFILL_POINT; }},
    {"ShadeFlat", Geometry::kSphere,
     Lit({Directional(-0.5f, -0.6f, 0.6f, {1, 1, 1, 1})}, [](GlStates& s) { s.shadeMode = D3DSHADE_FLAT; })},
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

bool DrawMesh(Direct3DDevice8* d, const Mesh& m) {
  Ref<Direct3DVertexBuffer8> vb;
  Ref<Direct3DIndexBuffer8> ib;
  const UINT vbytes = UINT(m.vertices.size() * sizeof(SceneVertex)), ibytes = UINT(m.indices.size() * 2);
  if (d->CreateVertexBuffer(vbytes, 0, kSceneFvf, D3DPOOL_MANAGED, &vb) != D3D_OK ||
      d->CreateIndexBuffer(ibytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib) != D3D_OK)
    return false;
  D3DVertexBuffer8SetData(vb.get(), 0, vbytes, 0, m.vertices.data());
  D3DIndexBuffer8SetData(ib.get(), 0, ibytes, 0, m.indices.data());
  d->SetStreamSource(0, vb.get(), sizeof(SceneVertex));
  d->SetIndices(ib.get(), 0);
  return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(m.vertices.size()), 0, UINT(m.indices.size() / 3)) ==
         D3D_OK;
}

std::vector<uint32_t> RenderOurs(const Row& row, const Mesh& wall, const Mesh& tested, const GlStates& states) {
  Capture capture;
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = kWidth;
  p.BackBufferHeight = kHeight;
  p.BackBufferFormat = row.colorFormat;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = row.colorFormat == D3DFMT_R5G6B5 ? D3DFMT_D16 : D3DFMT_D24X8;
  p.hDeviceWindow = &capture;
  Ref<Direct3DDevice8> d;
  EXPECT_EQ(CreateDirectX8()->Direct3DCreate()->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &d), D3D_OK);
  if (!d) return {};
  const D3DMATRIX projection = SceneProjection(kWidth, kHeight), identity = SceneWorld(1.0f);
  d->SetTransform(D3DTS_PROJECTION, projection);
  d->SetTransform(D3DTS_VIEW, identity);
  d->SetTransform(D3DTS_WORLD, identity);
  d->SetVertexShader(kSceneFvf);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x40203040, 1.0f, 0);
  d->BeginScene();
  EXPECT_TRUE(ApplyToDevice(WallStates(), d.get()));
  EXPECT_TRUE(DrawMesh(d.get(), wall));
  EXPECT_TRUE(ApplyToDevice(states, d.get())) << "the device refused a state";
  if (states.normalize) d->SetTransform(D3DTS_WORLD, SceneWorld(0.5f));
  EXPECT_TRUE(DrawMesh(d.get(), tested));
  d->EndScene();
  d->Present(nullptr, nullptr, nullptr, nullptr);
  return capture.frame;
}

std::vector<uint32_t> RenderReference(GlReference& gl, const Mesh& wall, const Mesh& tested, const GlStates& states) {
  const D3DMATRIX projection = SceneProjection(kWidth, kHeight), identity = SceneWorld(1.0f);
  gl.Clear(0x40203040, 1.0f);
  gl.SetTransforms(identity, identity, projection);
  EXPECT_TRUE(gl.SetStates(WallStates()));
  EXPECT_TRUE(gl.DrawIndexed16(wall.vertices.data(), sizeof(SceneVertex), kSceneFvf, wall.vertices.size(),
                               wall.indices.data(), wall.indices.size() / 3));
  if (states.normalize) gl.SetTransforms(SceneWorld(0.5f), identity, projection);
  EXPECT_TRUE(gl.SetStates(states)) << "no GL counterpart for a state";
  EXPECT_TRUE(gl.DrawIndexed16(tested.vertices.data(), sizeof(SceneVertex), kSceneFvf, tested.vertices.size(),
                               tested.indices.data(), tested.indices.size() / 3));
  std::vector<uint32_t> frame;
  gl.Read(&frame);
  return frame;
}

class StateTable : public testing::TestWithParam<Row> {};

TEST_P(StateTable, MatchesTheReference) {
  const Row& row = GetParam();
  GlReference gl;
  std::string error;
  ASSERT_TRUE(gl.Init(kWidth, kHeight, &error)) << error;
  Mesh wall, tested;
  BuildScene(row.geometry, &wall, &tested);
  GlStates states = WallStates();
  states.cullMode = D3DCULL_NONE;
  row.states(states);
  const Picture ours{kWidth, kHeight, RenderOurs(row, wall, tested, states)};
  const Picture reference{kWidth, kHeight, RenderReference(gl, wall, tested, states)};
  const PictureDifference d = ComparePictures(ours, reference, RECT{}, kThreshold);
  ASSERT_FALSE(d.sizesDiffer);
  std::printf("%-34s %.4f %% of pixels more than %d levels off\n", row.name, d.Fraction() * 100, kThreshold);
  if (d.Fraction() >= row.allowed || std::getenv("MC_STATE_ARTEFACTS")) {
    std::string error;
    WriteDifferenceArtefacts(MC_ARTEFACT_DIR, row.name, ours, reference, RECT{}, &error);
  }
  EXPECT_LT(d.Fraction(), row.allowed) << "see " << MC_ARTEFACT_DIR;
}

INSTANTIATE_TEST_SUITE_P(Rows, StateTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
