// Which render and texture stage states this device draws, with which
// values, and the values a new device starts with.
#include <cmath>

#include "platform/device/device_state.h"

namespace {

// One table of render states drives both jobs here: the DeviceState constructor copies each row's
// initial value into the state array, and RenderStateAccepted looks up the same row to judge a new
// value. Texture stage states have no table; SetStageDefaults fills them and a switch in
// StageStateAccepted judges them. The two checks only answer yes or no and store nothing, so a
// caller has to ask before it writes to a DeviceState.
enum class Rule { kRange, kAny, kAnyFloat, kOnly };

// One row per state. Only kRange reads high, and kAny and kAnyFloat read neither bound, so the
// zeros in those columns are fillers. The initial value is not checked against the rule, so a new
// row has to keep the two in agreement by hand.
struct StateRule {
  DWORD state;
  Rule rule;
  DWORD low, high;  // kRange: low..high; kOnly: low
  DWORD initial;
};

// Float states are kept as the bits of the float in a DWORD, so their initial values are written
// as bit patterns.
constexpr DWORD kOne = 0x3F800000u;  // 1.0f

// Each render state the device knows. States only the default of which is
// accepted are features it does not draw (stencil, table fog, clip planes,
// vertex blending, dithering...): accepting another value would ignore it.
constexpr StateRule kRenderRules[] = {
    {D3DRS_ZENABLE, Rule::kRange, D3DZB_FALSE, D3DZB_TRUE, D3DZB_TRUE},
    {D3DRS_FILLMODE, Rule::kRange, D3DFILL_POINT, D3DFILL_SOLID, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, Rule::kRange, D3DSHADE_FLAT, D3DSHADE_GOURAUD, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, Rule::kRange, 0, 1, 1},
    {D3DRS_ALPHATESTENABLE, Rule::kRange, 0, 1, 0},
    {D3DRS_LASTPIXEL, Rule::kRange, 0, 1, 1},  // lines only, which are never drawn
    {D3DRS_SRCBLEND, Rule::kRange, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, Rule::kRange, D3DBLEND_ZERO, D3DBLEND_SRCALPHASAT, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, Rule::kRange, D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CCW},
    {D3DRS_ZFUNC, Rule::kRange, D3DCMP_NEVER, D3DCMP_ALWAYS, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, Rule::kRange, 0, 255, 0},
    {D3DRS_ALPHAFUNC, Rule::kRange, D3DCMP_NEVER, D3DCMP_ALWAYS, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, Rule::kOnly, 0, 0, 0},
    {D3DRS_ALPHABLENDENABLE, Rule::kRange, 0, 1, 0},
    {D3DRS_FOGENABLE, Rule::kRange, 0, 1, 0},
    {D3DRS_SPECULARENABLE, Rule::kRange, 0, 1, 0},
    {D3DRS_FOGCOLOR, Rule::kAny, 0, 0, 0},
    {D3DRS_FOGTABLEMODE, Rule::kOnly, D3DFOG_NONE, 0, D3DFOG_NONE},
    {D3DRS_FOGSTART, Rule::kAnyFloat, 0, 0, 0},
    {D3DRS_FOGEND, Rule::kAnyFloat, 0, 0, kOne},
    {D3DRS_FOGDENSITY, Rule::kAnyFloat, 0, 0, kOne},
    {D3DRS_RANGEFOGENABLE, Rule::kOnly, 0, 0, 0},
    {D3DRS_STENCILENABLE, Rule::kOnly, 0, 0, 0},
    {D3DRS_TEXTUREFACTOR, Rule::kAny, 0, 0, 0xFFFFFFFFu},
    {D3DRS_CLIPPING, Rule::kOnly, 1, 0, 1},
    {D3DRS_LIGHTING, Rule::kRange, 0, 1, 1},
    {D3DRS_AMBIENT, Rule::kAny, 0, 0, 0},
    {D3DRS_FOGVERTEXMODE, Rule::kRange, D3DFOG_NONE, D3DFOG_LINEAR, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, Rule::kRange, 0, 1, 1},
    {D3DRS_LOCALVIEWER, Rule::kRange, 0, 1, 1},
    {D3DRS_NORMALIZENORMALS, Rule::kRange, 0, 1, 0},
    {D3DRS_DIFFUSEMATERIALSOURCE, Rule::kRange, D3DMCS_MATERIAL, D3DMCS_COLOR2, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, Rule::kRange, D3DMCS_MATERIAL, D3DMCS_COLOR2, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, Rule::kRange, D3DMCS_MATERIAL, D3DMCS_COLOR2, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, Rule::kRange, D3DMCS_MATERIAL, D3DMCS_COLOR2, D3DMCS_MATERIAL},
    {D3DRS_VERTEXBLEND, Rule::kOnly, 0, 0, 0},
    {D3DRS_CLIPPLANEENABLE, Rule::kOnly, 0, 0, 0},
};

constexpr DWORD kArgMask = 0x0F, kArgModifiers = D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE;

// An argument is a source in the low four bits plus optional modifier flags. D3DTA_TEXTURE |
// D3DTA_COMPLEMENT is 0x12: no bit lies outside the masks and the source 2 is not above
// D3DTA_SPECULAR (4), so it passes. D3DTA_TEMP (5) fails the second test.
bool ArgumentAccepted(DWORD value) {
  return (value & ~(kArgMask | kArgModifiers)) == 0 && (value & kArgMask) <= D3DTA_SPECULAR;
}

// The accepted operations are not contiguous: D3DTOP_BLENDTEXTUREALPHAPM (15) lies between the end
// of the range (14) and D3DTOP_BLENDCURRENTALPHA (16) and is refused.
bool OperationAccepted(DWORD value) {
  return (value >= D3DTOP_DISABLE && value <= D3DTOP_BLENDFACTORALPHA) || value == D3DTOP_BLENDCURRENTALPHA;
}

const StateRule* FindRule(DWORD state) {
  for (const StateRule& r : kRenderRules)
    if (r.state == state) return &r;
  // Null marks a state without a row, which RenderStateAccepted turns into a refusal.
  return nullptr;
}

void SetStageDefaults(int stage, DWORD* s) {
  // Zero is the starting value of each state not named below, such as the border colour, the bump
  // matrix and the mipmap bias, so this loop has to run first.
  for (DWORD i = 0; i < kStageStateCount; ++i) s[i] = 0;
  // Only stage 0 starts active; the others start disabled.
  s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
  s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
  s[D3DTSS_COLORARG1] = s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  s[D3DTSS_COLORARG2] = s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
  s[D3DTSS_COLORARG0] = s[D3DTSS_ALPHAARG0] = s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  // Each stage starts with the coordinate set of its own number: stage 1 reads set 1.
  s[D3DTSS_TEXCOORDINDEX] = DWORD(stage);
  s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
  s[D3DTSS_MAGFILTER] = s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
  s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
  s[D3DTSS_MAXANISOTROPY] = 1;
}

}  // namespace

DeviceState::DeviceState() {
  // States without a row in the table stay zero.
  for (DWORD& v : renderStates) v = 0;
  for (const StateRule& r : kRenderRules) renderStates[r.state] = r.initial;
  for (int i = 0; i < kMaxTextureStages; ++i) SetStageDefaults(i, stageStates[i]);
}

bool RenderStateAccepted(DWORD state, DWORD value) {
  const StateRule* r = FindRule(state);
  // An unknown state is refused whatever the value.
  if (!r) return false;
  switch (r->rule) {
    case Rule::kRange: return value >= r->low && value <= r->high;
    case Rule::kOnly: return value == r->low;
    // Infinities and NaNs are refused, so they can't reach the fog arithmetic: 0x7F800000 is
    // infinity and fails, kOne passes.
    case Rule::kAnyFloat: return std::isfinite(std::bit_cast<float>(value));
    default: return true;
  }
}

// Stages 2 and up are never drawn: they are accepted only disabled.
bool StageStateAccepted(DWORD stage, DWORD type, DWORD value) {
  constexpr int kDrawnStages = 2;
  switch (type) {
    case D3DTSS_COLOROP:
    // Drawn stages take the supported operations; a later stage may only be told to stay off.
    case D3DTSS_ALPHAOP: return stage < kDrawnStages ? OperationAccepted(value) : value == D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2: return ArgumentAccepted(value);
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    // Accepts just the value SetStageDefaults gives.
    case D3DTSS_RESULTARG: return value == D3DTA_CURRENT;
    case D3DTSS_TEXCOORDINDEX: return value <= 1;
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW: return value >= D3DTADDRESS_WRAP && value <= D3DTADDRESS_MIRRORONCE;
    case D3DTSS_BORDERCOLOR: return true;
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER: return value == D3DTEXF_POINT || value == D3DTEXF_LINEAR;
    // The value is unsigned and D3DTEXF_NONE is 0, so one comparison admits none, point and
    // linear.
    case D3DTSS_MIPFILTER: return value <= D3DTEXF_LINEAR;
    case D3DTSS_MAXANISOTROPY: return value >= 1;  // read only by anisotropic filtering, which is refused
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_TEXTURETRANSFORMFLAGS: return value == 0;
    default:  // the bump-map matrix and scale: read only by bump operations, which are refused
      return (type >= 7 && type <= 10) || type == 22 || type == 23;
  }
}
