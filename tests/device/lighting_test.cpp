// Vertex colour: lighting off, and per-vertex lighting in camera space with
// unnormalised normals, directional lights and one clamp after the sum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/device/vertex.h"
#include "tests/device/device_fixture.h"

namespace {

// Checks the vertex colour twice: as unrounded floats straight from the vertex stage, and as a
// 5-6-5 pixel after a real draw. A table of cases drives the first check. Each case becomes a
// hand-filled device state and one packed vertex, which goes through layout, stage preparation and
// processing in that order, since each step uses the result of the one before. The second check
// sends a lit triangle through the device's own setters and buffers, so it also covers what the
// first bypasses.
constexpr float kNoColour = -1;

// The defaults describe a white surface facing a white directional light head on, so a case names
// only what it changes. Designated initialisers must follow the order of declaration, so moving a
// field here can stop the cases below from compiling.
struct LightCase {
  const char* name;
  bool lighting = true;
  // Without a normal the light adds no diffuse, although the default material and light are both
  // white.
  bool hasNormal = true;
  D3DVECTOR normal = {0, 0, -1};  // towards the camera, which looks along +z
  D3DCOLOR vertexColour = 0;      // used when hasColour
  // A separate flag, because 0 is itself a valid D3DCOLOR and can't mean "no colour".
  bool hasColour = false;
  D3DCOLORVALUE diffuse = {1, 1, 1, 1}, ambient = {0, 0, 0, 0}, emissive = {0, 0, 0, 0};
  D3DCOLOR globalAmbient = 0;
  D3DLIGHTTYPE lightType = D3DLIGHT_DIRECTIONAL;
  D3DVECTOR direction = {0, 0, 1};  // the way the light travels
  D3DCOLORVALUE lightDiffuse = {1, 1, 1, 1}, lightAmbient = {0, 0, 0, 0};
  int lights = 1;  // identical lights enabled, at indices 0, 3, 6...
  float worldScale = 1;
  bool turnedView = false;                                // a view turned 90 degrees about y
  // A lit channel lies in 0..255, so a case that forgets to set this fails against -1.
  float expected[3] = {kNoColour, kNoColour, kNoColour};  // 0..255
};

D3DMATRIX Scale(float s) {
  D3DMATRIX m = kIdentityMatrix;
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  return m;
}

// Rows are the images of the axes, as Direct3D multiplies row vectors from the left: (1, 0, 0)
// picks out row 0, (0, 0, -1).
D3DMATRIX TurnAboutY() {  // x -> -z, z -> x
  D3DMATRIX m{};
  m.m[0][2] = -1;
  m.m[1][1] = 1;
  m.m[2][0] = 1;
  m.m[3][3] = 1;
  return m;
}

// The colour ProcessVertex gives one vertex under the case's state.
void LitColour(const LightCase& c, float out[3]) {
  DeviceState s;
  s.lighting = c.lighting;
  s.ambient = c.globalAmbient;
  s.material.Diffuse = c.diffuse;
  s.material.Ambient = c.ambient;
  s.material.Emissive = c.emissive;
  s.world = Scale(c.worldScale);
  if (c.turnedView) s.view = TurnAboutY();
  for (int i = 0; i < c.lights; ++i) {
    // The slots skipped between lights stay unset. A stage that stopped at the first of them would
    // find one light, and LightsAddUp would give red 76.5 instead of 229.5.
    LightSlot& slot = s.lights[3 * i];
    slot.light.Type = c.lightType;
    // Written without SetLight, so it reaches the stage at its given length. The direction (0, -1,
    // 1) is 1.41 long yet must yield a factor of 0.707, not 1.
    slot.light.Direction = c.direction;
    slot.light.Diffuse = c.lightDiffuse;
    slot.light.Ambient = c.lightAmbient;
    slot.defined = slot.enabled = true;
  }
  const DWORD fvf = D3DFVF_XYZ | (c.hasNormal ? D3DFVF_NORMAL : 0) | (c.hasColour ? D3DFVF_DIFFUSE : 0);
  FvfLayout layout;
  // ASSERT_TRUE needs a function returning void, so the colour comes back through `out`.
  ASSERT_TRUE(FvfLayoutOf(fvf, &layout));
  // Position, normal and colour take at most 12 + 12 + 4 = 28 bytes; the offsets come from the
  // layout because the colour moves when there is no normal.
  uint8_t bytes[64] = {};
  const float position[3] = {0, 0, 2};
  std::memcpy(bytes, position, sizeof position);
  if (c.hasNormal) std::memcpy(bytes + layout.normal, &c.normal, sizeof c.normal);
  if (c.hasColour) std::memcpy(bytes + layout.diffuse, &c.vertexColour, sizeof c.vertexColour);
  VertexStage stage;
  PrepareVertexStage(s, layout, MakeViewport(64, 64), false, &stage);
  PostVertex v;
  ProcessVertex(stage, bytes, &v);
  // Relies on red, green and blue being consecutive attributes. They are read before any rounding
  // to pixel levels.
  for (int i = 0; i < 3; ++i) out[i] = v.clip.attr[kAttrR + i];
}

class Lighting : public ::testing::TestWithParam<LightCase> {};

TEST_P(Lighting, VertexColourMatchesTheHandComputedValue) {
  const LightCase& c = GetParam();
  float rgb[3];
  LitColour(c, rgb);
  // Tight enough to tell 76.5 from 76 or 77, so a colour rounded to whole 8-bit steps would fail.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.expected[i], 0.05f) << "channel " << i;
}

// The cosine of 45 degrees, sqrt(1/2).
const float kHalfway = 0.70710678f;

// In ViewTurnsNormalAndLightTogether the view takes the normal (1, 0, 0) to (0, 0, -1) and the
// light (-1, 0, 0) to (0, 0, 1), still head on. Turning only one of them would make the dot
// product 0 and the result black. The names become test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lighting,
    ::testing::Values(
        LightCase{.name = "OffUsesTheVertexColour",
                  .lighting = false,
                  .vertexColour = 0xFF336699,
                  .hasColour = true,
                  .expected = {51, 102, 153}},
        LightCase{.name = "OffWithoutColourIsWhite", .lighting = false, .expected = {255, 255, 255}},
        // Me + Ma*Ga with Ga = 0x40/255; no normal, so no diffuse term.
        LightCase{.name = "EmissivePlusGlobalAmbient",
                  .hasNormal = false,
                  .ambient = {0.5f, 0.5f, 1, 1},
                  .emissive = {0.1f, 0.2f, 0.3f, 1},
                  .globalAmbient = 0x00404040,
                  .expected = {57.5f, 83.0f, 140.5f}},
        LightCase{.name = "HeadOnDiffuseFromTheMaterial",
                  .diffuse = {0.8f, 0.6f, 0.4f, 1},
                  .lightDiffuse = {1, 0.5f, 1, 1},
                  .expected = {204, 76.5f, 102}},
        LightCase{.name = "AngleScalesTheDiffuse",
                  .direction = {0, -1, 1},
                  .expected = {255 * kHalfway, 255 * kHalfway, 255 * kHalfway}},
        LightCase{.name = "FacingAwayKeepsOnlyTheLightsAmbient",
                  .normal = {0, 0, 1},
                  .ambient = {1, 0.5f, 0, 1},
                  .lightAmbient = {0.2f, 0.2f, 0.2f, 1},
                  .expected = {51, 25.5f, 0}},
        LightCase{.name = "VertexColourIsTheDiffuseSource",
                  .vertexColour = 0xFF808000,
                  .hasColour = true,
                  .diffuse = {0, 0, 1, 1},
                  .expected = {128, 128, 0}},
        // World scale 0.3 makes the normal 3.33 long: 0.2*3.33, 0.25*3.33, 0.5*3.33 -> 1.
        LightCase{.name = "ScaledWorldLengthensTheNormalAndSaturates",
                  .diffuse = {0.2f, 0.25f, 0.5f, 1},
                  .worldScale = 0.3f,
                  .expected = {170, 212.5f, 255}},
        // Normal +x, light travelling -x: facing it in any camera.
        LightCase{.name = "ViewTurnsNormalAndLightTogether",
                  .normal = {1, 0, 0},
                  .diffuse = {0.5f, 0.5f, 0.5f, 1},
                  .direction = {-1, 0, 0},
                  .turnedView = true,
                  .expected = {127.5f, 127.5f, 127.5f}},
        // -0.5 + 1.0: clamping each term first would give 1.
        LightCase{
            .name = "OneClampAfterTheSum", .emissive = {-0.5f, -0.5f, -0.5f, 1}, .expected = {127.5f, 127.5f, 127.5f}},
        LightCase{
            .name = "LightsAddUp", .diffuse = {0.3f, 0.2f, 0.1f, 1}, .lights = 3, .expected = {229.5f, 153, 76.5f}},
        LightCase{.name = "PointLightsContributeNothing",
                  .emissive = {0.2f, 0, 0, 1},
                  .lightType = D3DLIGHT_POINT,
                  .lightAmbient = {1, 1, 1, 1},
                  .expected = {51, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same lighting through the device's own calls, down to the pixel.
TEST(LightingThroughTheDevice, LitTriangleHasTheLitColour) {
  // The field order must match the vertex format: position, then normal, with no padding between
  // the floats.
  struct LitVertex {
    float x, y, z, nx, ny, nz;
  };
  DeviceFixture f;
  ASSERT_EQ(f.device->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
  ASSERT_EQ(f.device->SetRenderState(D3DRS_AMBIENT, 0x00404040), D3D_OK);
  D3DMATERIAL8 m{};
  m.Diffuse = {0.5f, 0.25f, 0, 1};
  m.Ambient = {1, 1, 1, 1};
  ASSERT_EQ(f.device->SetMaterial(m), D3D_OK);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, 0, 2};  // not unit length: the device normalises it
  // Index 5 leaves the lower ones unset, so the draw must find a light that isn't the first.
  ASSERT_EQ(f.device->SetLight(5, light), D3D_OK);
  ASSERT_EQ(f.device->LightEnable(5, 1), D3D_OK);
  // Clockwise on screen, the order Direct3D's default culling keeps. The triangle fills the upper
  // left half, where the pixel read below lies.
  const LitVertex v[3] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}};
  const uint16_t indices[3] = {0, 1, 2};
  Ref<Direct3DVertexBuffer8> vb;
  Ref<Direct3DIndexBuffer8> ib;
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  ASSERT_EQ(f.device->CreateVertexBuffer(sizeof v, 0, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(f.device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  D3DVertexBuffer8SetData(vb.get(), 0, sizeof v, 0, v);
  D3DIndexBuffer8SetData(ib.get(), 0, sizeof indices, 0, indices);
  f.device->BeginScene();
  ASSERT_EQ(f.device->DrawIndexedWithFormat(vb.get(), sizeof(LitVertex), fvf, ib.get(), 0, 3, 0, 1), D3D_OK);
  f.device->EndScene();
  // 0.251 + 0.5 = 0.751 -> 192; 0.251 + 0.25 -> 128; 0.251 -> 64.
  int rgb[3];
  Unpack565(f.Pixel(10, 10), rgb);
  // The tolerances are about half a level: 255 / 31 / 2 = 4.1 for red and blue, 255 / 63 / 2 = 2.0
  // for green with its extra bit.
  EXPECT_NEAR(rgb[0], 192, 4);
  EXPECT_NEAR(rgb[1], 128, 2);
  EXPECT_NEAR(rgb[2], 64, 4);
}

}  // namespace
