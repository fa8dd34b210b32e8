// The state calls: what a new device starts with, what the Get* calls give
// back, and every state or value the device refuses because it does not
// draw it (the refusal leaves the previous value in place).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "tests/device/device_fixture.h"

namespace {

// Float states travel as their bit pattern in a DWORD: 1.0f becomes 0x3F800000, where a plain
// conversion would give 1.
DWORD Bits(float f) { return std::bit_cast<DWORD>(f); }

TEST(States, NewDeviceDefaults) {
  DeviceFixture f(8, 8);  // the fixture turns lighting off; everything else is as created
  const DWORD defaults[][2] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_ZWRITEENABLE, 1},
      {D3DRS_ALPHATESTENABLE, 0},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHAREF, 0},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_ALPHABLENDENABLE, 0},
      {D3DRS_FOGENABLE, 0},
      {D3DRS_SPECULARENABLE, 0},
      {D3DRS_FOGCOLOR, 0},
      {D3DRS_FOGSTART, Bits(0.0f)},
      {D3DRS_FOGEND, Bits(1.0f)},
      {D3DRS_FOGDENSITY, Bits(1.0f)},
      {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
      {D3DRS_AMBIENT, 0},
      {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
      {D3DRS_COLORVERTEX, 1},
      {D3DRS_LOCALVIEWER, 1},
      {D3DRS_NORMALIZENORMALS, 0},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
      {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
  };
  for (const auto& d : defaults) {
    // A filler that matches no default in the table, so a Get that reports success without writing
    // is caught.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(f.device->GetRenderState(d[0], &value), D3D_OK) << d[0];
    EXPECT_EQ(value, d[1]) << "render state " << d[0];
  }
  const DWORD stage0[][2] = {
      {D3DTSS_COLOROP, D3DTOP_MODULATE},   {D3DTSS_COLORARG1, D3DTA_TEXTURE},   {D3DTSS_COLORARG2, D3DTA_CURRENT},
      {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
      {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP}, {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP}, {D3DTSS_MAGFILTER, D3DTEXF_POINT},
      {D3DTSS_MIPFILTER, D3DTEXF_NONE},    {D3DTSS_TEXCOORDINDEX, 0},           {D3DTSS_BORDERCOLOR, 0}};
  for (const auto& d : stage0) {
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(f.device->GetTextureStageState(0, d[0], &value), D3D_OK);
    EXPECT_EQ(value, d[1]) << "stage 0 state " << d[0];
  }
  DWORD value;
  // Stage 1 starts disabled while stage 0 modulates, so a new device draws with one texture stage.
  EXPECT_EQ(f.device->GetTextureStageState(1, D3DTSS_COLOROP, &value), D3D_OK);
  EXPECT_EQ(value, D3DTOP_DISABLE);
  // The default coordinate set is the stage's own index: 0 for stage 0 above, 1 here.
  EXPECT_EQ(f.device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &value), D3D_OK);
  EXPECT_EQ(value, 1u);
  // Without a depth buffer the depth test starts off.
  DeviceFixture flat(8, 8, false);
  EXPECT_EQ(flat.device->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK);
  EXPECT_EQ(value, D3DZB_FALSE);
}

TEST(States, GetReturnsWhatWasSet) {
  DeviceFixture f(8, 8);
  // Each value differs from the default listed in NewDeviceDefaults, so a Set that reported
  // success but stored nothing would show.
  const DWORD set[][2] = {{D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR}, {D3DRS_FOGSTART, Bits(2.5f)},
                          {D3DRS_FOGCOLOR, 0x12345678},         {D3DRS_ALPHAREF, 200},
                          {D3DRS_ZFUNC, D3DCMP_GREATER},        {D3DRS_TEXTUREFACTOR, 0x80FF0000}};
  for (const auto& s : set) {
    ASSERT_EQ(f.device->SetRenderState(s[0], s[1]), D3D_OK) << s[0];
    DWORD value = 0;
    EXPECT_EQ(f.device->GetRenderState(s[0], &value), D3D_OK);
    EXPECT_EQ(value, s[1]) << s[0];
  }
  // D3DTA_COMPLEMENT is a flag added to the argument, and 3 | 0x10 = 0x13 must come back whole.
  ASSERT_EQ(f.device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT), D3D_OK);
  DWORD value = 0;
  EXPECT_EQ(f.device->GetTextureStageState(1, D3DTSS_COLORARG1, &value), D3D_OK);
  EXPECT_EQ(value, D3DTA_TFACTOR | D3DTA_COMPLEMENT);
  EXPECT_EQ(f.device->GetRenderState(D3DRS_ZFUNC, nullptr), D3DERR_INVALIDCALL);

  // Zeroed first, so the fields left unset below compare as zeros. The values must also pass the
  // checks seen in RefusedLights: Theta 0.3 stays under Phi 0.6, and the range and attenuations
  // are not negative.
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_SPOT;
  light.Diffuse = {0.5f, 0.25f, 1, 1};
  light.Range = 10;
  light.Attenuation1 = 0.5f;
  light.Theta = 0.3f;
  light.Phi = 0.6f;
  light.Falloff = 2;
  // Slot 5 is filled while slots 0 to 4 hold nothing set here, so slots need not be used in order.
  ASSERT_EQ(f.device->SetLight(5, light), D3D_OK);
  D3DLIGHT8 back{};
  EXPECT_EQ(f.device->GetLight(5, &back), D3D_OK);
  // Comparing the bytes covers the whole struct, including fields this test does not name.
  EXPECT_EQ(std::memcmp(&back, &light, sizeof light), 0);
  EXPECT_EQ(f.device->GetLight(6, &back), D3DERR_INVALIDCALL);  // never set
  // -1 is neither on nor off, so the check below passes only if the call writes its answer.
  int32_t on = -1;
  ASSERT_EQ(f.device->LightEnable(5, 1), D3D_OK);
  EXPECT_EQ(f.device->GetLightEnable(5, &on), D3D_OK);
  EXPECT_EQ(on, 1);

  D3DMATERIAL8 material{};
  material.Specular = {0.1f, 0.2f, 0.3f, 0.4f};
  material.Power = 17;
  ASSERT_EQ(f.device->SetMaterial(material), D3D_OK);
  D3DMATERIAL8 got{};
  EXPECT_EQ(f.device->GetMaterial(&got), D3D_OK);
  EXPECT_EQ(std::memcmp(&got, &material, sizeof material), 0);
}

struct Refusal {
  const char* what;
  DWORD state, value;
};

// Render states: features this device does not draw, and values outside a
// state's range. Each is refused and the state keeps its value.
const Refusal kRefusedRenderStates[] = {
    {"unknown state", 200, 0},
    {"W buffering", D3DRS_ZENABLE, D3DZB_USEW},
    {"fill mode 0", D3DRS_FILLMODE, 0},
    {"Phong shading", D3DRS_SHADEMODE, D3DSHADE_PHONG},
    {"source blend 0", D3DRS_SRCBLEND, 0},
    {"destination blend both-source-alpha", D3DRS_DESTBLEND, D3DBLEND_BOTHSRCALPHA},
    {"depth function 9", D3DRS_ZFUNC, 9},
    {"alpha function 0", D3DRS_ALPHAFUNC, 0},
    {"alpha reference 256", D3DRS_ALPHAREF, 256},
    {"dithering", D3DRS_DITHERENABLE, 1},
    {"table fog", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
    {"range fog", D3DRS_RANGEFOGENABLE, 1},
    {"fog vertex mode 4", D3DRS_FOGVERTEXMODE, 4},
    {"fog start NaN", D3DRS_FOGSTART, 0x7FC00000},
    {"fog end infinite", D3DRS_FOGEND, 0x7F800000},
    {"stencil", D3DRS_STENCILENABLE, 1},
    {"clipping off", D3DRS_CLIPPING, 0},
    {"vertex blending", D3DRS_VERTEXBLEND, 1},
    {"user clip planes", D3DRS_CLIPPLANEENABLE, 1},
    {"material source 3", D3DRS_DIFFUSEMATERIALSOURCE, 3},
    {"edge antialiasing (unknown)", 40, 1},
    {"depth bias (unknown)", 47, 1},
    {"texture wrapping flags (unknown)", 128, 1},
};

// One device serves the whole table, so the value before is read again for each row and no row
// relies on the defaults. Alpha reference 256, for example, is refused and D3DRS_ALPHAREF reads
// the same before and after.
TEST(States, RefusedRenderStatesKeepTheirValue) {
  DeviceFixture f(8, 8);
  for (const Refusal& r : kRefusedRenderStates) {
    DWORD before = 0xDEADBEEF, after = 0xDEADBEEF;
    // Where even the Get fails there is no value to compare, and the row checks the refusal alone.
    const bool known = f.device->GetRenderState(r.state, &before) == D3D_OK;
    EXPECT_EQ(f.device->SetRenderState(r.state, r.value), D3DERR_INVALIDCALL) << r.what;
    if (known) {
      EXPECT_EQ(f.device->GetRenderState(r.state, &after), D3D_OK) << r.what;
      EXPECT_EQ(after, before) << r.what;
    }
  }
}

// The stage is part of the row because the same type and value can be accepted on one stage and
// refused on another.
struct StageRefusal {
  const char* what;
  DWORD stage, type, value;
};

// Rows are refused for the value, the type or the stage. Where the stage is the point, the rest of
// the row is valid elsewhere: D3DTOP_MODULATE is the default operation of stage 0 but is refused
// on stage 2, and D3DTOP_DISABLE is the default of stage 1 but is refused on stage 8, past the
// last stage.
const StageRefusal kRefusedStageStates[] = {
    {"bump-map operation", 0, D3DTSS_COLOROP, 22},
    {"dot product", 0, D3DTSS_ALPHAOP, 24},
    {"premodulate", 1, D3DTSS_COLOROP, 17},
    {"operation 0", 0, D3DTSS_COLOROP, 0},
    {"the temporary register", 0, D3DTSS_COLORARG1, D3DTA_TEMP},
    {"argument 6", 1, D3DTSS_ALPHAARG2, 6},
    {"a third argument", 0, D3DTSS_COLORARG0, D3DTA_TEXTURE},
    {"results to the temporary", 0, D3DTSS_RESULTARG, D3DTA_TEMP},
    {"stage 2 drawing", 2, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {"a third coordinate set", 0, D3DTSS_TEXCOORDINDEX, 2},
    {"generated coordinates", 0, D3DTSS_TEXCOORDINDEX, 0x10000},
    {"address mode 6", 0, D3DTSS_ADDRESSU, 6},
    {"anisotropic filter", 0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC},
    {"no magnification filter", 0, D3DTSS_MAGFILTER, D3DTEXF_NONE},
    {"mip filter 3", 0, D3DTSS_MIPFILTER, 3},
    {"level-of-detail bias", 0, D3DTSS_MIPMAPLODBIAS, Bits(0.5f)},
    {"a coarsest level", 0, D3DTSS_MAXMIPLEVEL, 1},
    {"texture transforms", 0, D3DTSS_TEXTURETRANSFORMFLAGS, 2},
    {"unused type 12", 0, 12, 0},
    {"type past the last", 0, 29, 0},
    {"stage 8", 8, D3DTSS_COLOROP, D3DTOP_DISABLE},
};

TEST(States, RefusedStageStatesKeepTheirValue) {
  DeviceFixture f(8, 8);
  for (const StageRefusal& r : kRefusedStageStates) {
    DWORD before = 0xDEADBEEF, after = 0xDEADBEEF;
    // As for render states, a stage or type the Get refuses leaves nothing to compare afterwards.
    const bool known = f.device->GetTextureStageState(r.stage, r.type, &before) == D3D_OK;
    EXPECT_EQ(f.device->SetTextureStageState(r.stage, r.type, r.value), D3DERR_INVALIDCALL) << r.what;
    if (known) {
      EXPECT_EQ(f.device->GetTextureStageState(r.stage, r.type, &after), D3D_OK) << r.what;
      EXPECT_EQ(after, before) << r.what;
    }
  }
}

TEST(States, RefusedLights) {
  DeviceFixture f(8, 8);
  // The baseline for the cases below. It has to be accepted itself, or a refusal further down
  // would say nothing about the one field that was spoiled.
  D3DLIGHT8 good{};
  good.Type = D3DLIGHT_SPOT;
  good.Range = 5;
  good.Attenuation0 = 1;
  good.Theta = 0.5f;
  good.Phi = 1.0f;
  ASSERT_EQ(f.device->SetLight(0, good), D3D_OK);
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Each one changes a
    // single field: Theta 1.5 passes the baseline Phi of 1.0, and Phi 3.5 passes pi while Theta
    // stays below it.
    void (*spoil)(D3DLIGHT8*);
  } cases[] = {
      {"theta beyond phi", [](D3DLIGHT8* l) { l->Theta = 1.5f; }},
      {"phi beyond pi", [](D3DLIGHT8* l) { l->Phi = 3.5f; }},
      {"negative range", [](D3DLIGHT8* l) { l->Range = -1; }},
      {"negative attenuation", [](D3DLIGHT8* l) { l->Attenuation2 = -0.5f; }},
      {"NaN position", [](D3DLIGHT8* l) { l->Position.x = std::numeric_limits<float>::quiet_NaN(); }},
      {"unknown type", [](D3DLIGHT8* l) { l->Type = D3DLIGHTTYPE(4); }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one spoiled field does not carry over into the next.
    D3DLIGHT8 bad = good;
    c.spoil(&bad);
    EXPECT_EQ(f.device->SetLight(1, bad), D3DERR_INVALIDCALL) << c.what;
  }
  // Eight lights at once, in any slots; a ninth is refused until one goes off.
  for (DWORD i = 0; i < 8; ++i) ASSERT_EQ(f.device->LightEnable(i * 3, 1), D3D_OK) << i;
  // The loop turned on slots 0, 3, 6 and so on up to 21. Slot 25 is not among them and would be
  // the ninth. The limit counts lights that are on, not slot numbers, and most of these slots were
  // never given a light with SetLight.
  EXPECT_EQ(f.device->LightEnable(25, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->LightEnable(3, 1), D3D_OK);  // already on: still eight
  // Seven lights remain on after this, so the slot refused above now fits as the eighth.
  ASSERT_EQ(f.device->LightEnable(3, 0), D3D_OK);
  EXPECT_EQ(f.device->LightEnable(25, 1), D3D_OK);
}

}  // namespace
