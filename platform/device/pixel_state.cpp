// Folding the device state into the pixel pipeline's, once per draw.
#include "platform/device/pixel_state_build.h"

namespace {

bool ReadsTexture(DWORD arg) { return (arg & 0x0F) == D3DTA_TEXTURE; }

// A stage without a texture that reads D3DTA_TEXTURE passes the current
// colour (or alpha) through, as the platform draws an untextured subset
// with the default stage: the diffuse colour and alpha. Its other
// operations run as set (a texture factor alone, say).
void PassUntextured(DWORD* op, DWORD* arg1, DWORD* arg2) {
  if (*op == D3DTOP_DISABLE || (!ReadsTexture(*arg1) && !ReadsTexture(*arg2))) return;
  *op = D3DTOP_SELECTARG1;
  *arg1 = D3DTA_CURRENT;
}

void FillSampler(const Direct3DBaseTexture8* base, const DeviceState& s, int stage, SamplerState* out) {
  *out = SamplerState{};
  TextureView top;
  if (!MakeTextureView(base, &top)) return;
  const auto* texture = static_cast<const Direct3DTexture8*>(base);
  // Levels are used while each is a usable halving of the one above.
  for (const Direct3DTexture8::Level& l : texture->levels) {
    if (out->levelCount == kMaxMipLevels || l.width <= 0 || l.height <= 0 ||
        l.texels.size() < size_t(l.width) * size_t(l.height))
      break;
    if (out->levelCount > 0) {
      const MipLevel& above = out->levels[out->levelCount - 1];
      if (l.width != (above.width > 1 ? above.width / 2 : 1) || l.height != (above.height > 1 ? above.height / 2 : 1))
        break;
    }
    out->levels[out->levelCount++] = {l.texels.data(), l.width, l.height, float(l.width), float(l.height)};
  }
  out->addressU = s.Stage(stage, D3DTSS_ADDRESSU);
  out->addressV = s.Stage(stage, D3DTSS_ADDRESSV);
  out->border = s.Stage(stage, D3DTSS_BORDERCOLOR);
  out->magnifyLinear = s.Stage(stage, D3DTSS_MAGFILTER) == D3DTEXF_LINEAR;
  out->minifyLinear = s.Stage(stage, D3DTSS_MINFILTER) == D3DTEXF_LINEAR;
  out->mipFilter = s.Stage(stage, D3DTSS_MIPFILTER);
}

void FillStage(const DeviceState& s, int i, StageState* st) {
  st->colorOp = s.Stage(i, D3DTSS_COLOROP);
  st->colorArg1 = s.Stage(i, D3DTSS_COLORARG1);
  st->colorArg2 = s.Stage(i, D3DTSS_COLORARG2);
  st->alphaOp = s.Stage(i, D3DTSS_ALPHAOP);
  st->alphaArg1 = s.Stage(i, D3DTSS_ALPHAARG1);
  st->alphaArg2 = s.Stage(i, D3DTSS_ALPHAARG2);
  const bool second = s.Stage(i, D3DTSS_TEXCOORDINDEX) == 1;
  st->u = second ? kAttrU1 : kAttrU;
  st->v = second ? kAttrV1 : kAttrV;
  FillSampler(s.textures[i].get(), s, i, &st->sampler);
  if (st->sampler.levelCount == 0) {
    PassUntextured(&st->colorOp, &st->colorArg1, &st->colorArg2);
    PassUntextured(&st->alphaOp, &st->alphaArg1, &st->alphaArg2);
  }
}

bool StageReads(const StageState& st, DWORD arg) {
  const DWORD args[4] = {st.colorArg1, st.colorArg2, st.alphaArg1, st.alphaArg2};
  for (DWORD a : args)
    if ((a & 0x0F) == arg) return true;
  return false;
}

// The attributes the pixels read: the colours always, the specular colour,
// the fog factor and each stage's coordinates only where used.
uint32_t AttributesRead(const PixelState& p) {
  uint32_t read = 1u << kAttrR | 1u << kAttrG | 1u << kAttrB | 1u << kAttrA;
  bool specular = p.specular;
  for (int i = 0; i < p.stageCount; ++i) {
    const StageState& st = p.stages[i];
    specular = specular || StageReads(st, D3DTA_SPECULAR);
    if (st.sampler.levelCount > 0) read |= 1u << st.u | 1u << st.v;
  }
  if (specular) read |= 1u << kAttrSpecR | 1u << kAttrSpecG | 1u << kAttrSpecB;
  if (p.fog) read |= 1u << kAttrFog;
  return read;
}

void Channels(D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 0xFFu);
  out[1] = float((c >> 8) & 0xFFu);
  out[2] = float(c & 0xFFu);
  out[3] = float(c >> 24);
}

}  // namespace

bool PlainPixelPath(const DeviceState& s, DWORD colorFormat, DWORD depthFormat) {
  // 5-6-5 beside 16-bit depth, X8R8G8B8 beside 24-bit; A8R8G8B8 keeps the
  // stages' alpha, which only the full pipeline computes.
  const bool narrow = colorFormat == D3DFMT_R5G6B5 && (depthFormat == D3DFMT_D16 || depthFormat == D3DFMT_UNKNOWN);
  const bool wide = colorFormat == D3DFMT_X8R8G8B8 && depthFormat != D3DFMT_D16;
  if (!narrow && !wide) return false;
  if (s.Render(D3DRS_ALPHABLENDENABLE) || s.Render(D3DRS_ALPHATESTENABLE) || s.Render(D3DRS_FOGENABLE) ||
      s.Render(D3DRS_SPECULARENABLE))
    return false;
  if (s.zEnable && (s.Render(D3DRS_ZFUNC) != D3DCMP_LESSEQUAL || !s.Render(D3DRS_ZWRITEENABLE))) return false;
  const DWORD arg2 = s.Stage(0, D3DTSS_COLORARG2);
  if (s.Stage(0, D3DTSS_COLOROP) != D3DTOP_MODULATE || s.Stage(0, D3DTSS_COLORARG1) != D3DTA_TEXTURE ||
      (arg2 != D3DTA_CURRENT && arg2 != D3DTA_DIFFUSE) || s.Stage(0, D3DTSS_TEXCOORDINDEX) != 0)
    return false;
  if (s.Stage(1, D3DTSS_COLOROP) != D3DTOP_DISABLE) return false;
  if (!s.textures[0]) return true;
  // The plain paths wrap, and read level 0 only.
  const auto* texture = dynamic_cast<const Direct3DTexture8*>(s.textures[0].get());
  const bool mipmapped = s.mipFilter != D3DTEXF_NONE && texture && texture->levels.size() > 1;
  return s.Stage(0, D3DTSS_ADDRESSU) == D3DTADDRESS_WRAP && s.Stage(0, D3DTSS_ADDRESSV) == D3DTADDRESS_WRAP &&
         !mipmapped;
}

void MakePixelState(const DeviceState& s, DWORD colorFormat, DWORD depthFormat, PixelState* p) {
  *p = PixelState{};
  for (int i = 0; i < kStageCount && s.Stage(i, D3DTSS_COLOROP) != D3DTOP_DISABLE; ++i) {
    FillStage(s, i, &p->stages[i]);
    p->stageCount = i + 1;
  }
  Channels(s.Render(D3DRS_TEXTUREFACTOR), p->factor);
  p->specular = s.Render(D3DRS_SPECULARENABLE) != 0;
  p->fog = s.Render(D3DRS_FOGENABLE) && s.Render(D3DRS_FOGVERTEXMODE) != D3DFOG_NONE;
  float fog[4];
  Channels(s.Render(D3DRS_FOGCOLOR), fog);
  for (int c = 0; c < 3; ++c) p->fogColor[c] = fog[c];
  p->alphaTest = s.Render(D3DRS_ALPHATESTENABLE) != 0;
  p->alphaFunc = s.Render(D3DRS_ALPHAFUNC);
  p->alphaRef = int32_t(s.Render(D3DRS_ALPHAREF));
  p->blend = s.Render(D3DRS_ALPHABLENDENABLE) != 0;
  p->srcBlend = s.Render(D3DRS_SRCBLEND);
  p->destBlend = s.Render(D3DRS_DESTBLEND);
  p->zFunc = s.Render(D3DRS_ZFUNC);
  p->zWrite = s.Render(D3DRS_ZWRITEENABLE) != 0;
  p->format = colorFormat == D3DFMT_R5G6B5     ? ColorFormat::k565
              : colorFormat == D3DFMT_A8R8G8B8 ? ColorFormat::kA8R8G8B8
                                               : ColorFormat::kX8R8G8B8;
  p->depthBits = depthFormat == D3DFMT_D16 ? 16 : 24;
  p->attrsRead = AttributesRead(*p);
}
