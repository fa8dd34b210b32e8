// The full pixel pipeline on the lanes of a span (internal), written once
// for four lanes (raster.cpp) and eight (raster_wide.cpp): each lane does
// the same operations in the same order either way. Texels are fetched
// lane by lane (sampler.h); everything else is lane arithmetic.
//
//   depth test (D3DRS_ZFUNC) -> texture stages -> specular add -> fog ->
//   alpha test -> blend -> colour write, depth write (D3DRS_ZWRITEENABLE)
//
// Colours run 0..255 as floats; every stage result is clamped to that.
#pragma once

#include "platform/device/sampler.h"
#include "platform/device/span_shade.h"

// Stored channel first: c[ch] holds one channel for all lanes, and c[ch][k] is that channel of
// lane k.
template <class F>
struct Colour4 {
  F c[4];  // r, g, b, a
};

// The comparison `func(value, reference)`, lane by lane, as a bit mask.
template <class I>
static uint32_t Compare(DWORD func, I value, I reference) {
  switch (func) {
    case D3DCMP_NEVER: return 0;
    case D3DCMP_LESS: return MaskBits(value < reference);
    case D3DCMP_EQUAL: return MaskBits(value == reference);
    case D3DCMP_LESSEQUAL: return MaskBits(value <= reference);
    case D3DCMP_GREATER: return MaskBits(value > reference);
    case D3DCMP_NOTEQUAL: return MaskBits(value != reference);
    case D3DCMP_GREATEREQUAL: return MaskBits(value >= reference);
    // Eight bits are set whatever the lane count. Callers AND the result into their pass mask, so
    // with four lanes the upper bits drop out.
    default: return 0xFFu;  // always
  }
}

template <class F>
static F Clamp255F(F v) {
  return Clamp255(v);
}

// What the arguments of the stages read, for one group of lanes.
template <class F>
struct StageInputs {
  // diffuse, specular and factor stay fixed through all stages of a pixel; RunStages replaces
  // texel and current at each stage.
  Colour4<F> diffuse, specular, factor, current, texel;
};

// Reads one channel of a stage argument. The low four bits of `arg` pick the source; alpha
// replicate then redirects the channel to alpha, and complement is applied last, so both flags
// together give 255 minus alpha.
template <class F>
static F ArgChannel(const StageInputs<F>& in, DWORD arg, int ch) {
  const int from = (arg & D3DTA_ALPHAREPLICATE) ? 3 : ch;
  F v;
  switch (arg & 0x0F) {
    case D3DTA_DIFFUSE: v = in.diffuse.c[from]; break;
    case D3DTA_TEXTURE: v = in.texel.c[from]; break;
    case D3DTA_TFACTOR: v = in.factor.c[from]; break;
    case D3DTA_SPECULAR: v = in.specular.c[from]; break;
    default: v = in.current.c[from]; break;  // D3DTA_CURRENT
  }
  return (arg & D3DTA_COMPLEMENT) ? 255.0f - v : v;
}

// One channel of a stage operation; the result is clamped to 0..255.
template <class F>
static F Operate(DWORD op, F a, F b, const StageInputs<F>& in) {
  // The product of two 0..255 values needs one division by 255 to return to that scale: 255 * 255
  // * k is 255 again, and 255 * 51 * k is 51.
  constexpr float k = 1.0f / 255.0f;
  F r;
  switch (op) {
    case D3DTOP_SELECTARG1: r = a; break;
    case D3DTOP_SELECTARG2: r = b; break;
    case D3DTOP_MODULATE: r = a * b * k; break;
    case D3DTOP_MODULATE2X: r = a * b * k * 2.0f; break;
    case D3DTOP_MODULATE4X: r = a * b * k * 4.0f; break;
    case D3DTOP_ADD: r = a + b; break;
    // 127.5 is the middle of the 0..255 scale, so a `b` of 127.5 leaves `a` unchanged, and smaller
    // values darken it.
    case D3DTOP_ADDSIGNED: r = a + b - 127.5f; break;
    case D3DTOP_ADDSIGNED2X: r = (a + b - 127.5f) * 2.0f; break;
    case D3DTOP_SUBTRACT: r = a - b; break;
    case D3DTOP_ADDSMOOTH: r = a + b - a * b * k; break;
    // The arguments are swapped because the weight belongs to the first one: an alpha of 255
    // yields `a`, and an alpha of 0 yields `b`.
    case D3DTOP_BLENDDIFFUSEALPHA: r = Lerp(b, a, in.diffuse.c[3] * k); break;
    case D3DTOP_BLENDTEXTUREALPHA: r = Lerp(b, a, in.texel.c[3] * k); break;
    case D3DTOP_BLENDFACTORALPHA: r = Lerp(b, a, in.factor.c[3] * k); break;
    case D3DTOP_BLENDCURRENTALPHA: r = Lerp(b, a, in.current.c[3] * k); break;
    default: r = in.current.c[0]; break;  // never: refused when set
  }
  return Clamp255F(r);
}

// Wrapped in both axes, one filter, one level: every lane at once, with the
// plain paths' addressing and weights (span_shade.h), alpha included.
static inline bool SampledAsOneLevel(const SamplerState& s) {
  // With equal filters the footprint cannot change the filter, and without mip filtering or
  // further levels it cannot change the level, so it need not be computed.
  return s.addressU == D3DTADDRESS_WRAP && s.addressV == D3DTADDRESS_WRAP && s.magnifyLinear == s.minifyLinear &&
         (s.mipFilter == D3DTEXF_NONE || s.levelCount == 1);
}

// Needs at least one level, since levels[0] is read unconditionally. It takes no pass mask and
// fills every lane; uncovered lanes are dropped later by StoreFull.
template <class F>
static void SampleOneLevelLanes(const SamplerState& s, F u, F v, Colour4<F>* texel) {
  using I = IntOf<F>;
  const MipLevel& l = s.levels[0];
  const auto channels = [&](I c, int k) { return Channel(c, k == 3 ? 24 : 16 - 8 * k); };
  if (!s.magnifyLinear) {
    const I c = Gather(l.texels, PointLanes(l, u, v));
    for (int k = 0; k < 4; ++k) texel->c[k] = channels(c, k);
    return;
  }
  const TexelQuad<F> q = QuadLanes(l, u, v);
  for (int k = 0; k < 4; ++k) texel->c[k] = q.Blend([&](I t) { return channels(t, k); });
}

// The stage's texels, lane by lane; lanes outside `pass` stay white.
template <class F>
static void SampleStageLanes(const TriangleSetup& t, const ExtraPlanes& e, const StageState& st, uint32_t pass, F w,
                             const F* attr, Colour4<F>* texel) {
  // White is set before the level check, so a stage without a texture still has a defined texel,
  // and modulating by it leaves the other argument in effect as it was.
  for (int ch = 0; ch < 4; ++ch) texel->c[ch] = F{} + 255.0f;
  if (st.sampler.levelCount == 0) return;
  if (SampledAsOneLevel(st.sampler)) return SampleOneLevelLanes(st.sampler, attr[st.u], attr[st.v], texel);
  // Here filter and level can differ from pixel to pixel, so each covered lane computes its own
  // footprint and samples alone.
  for (int k = 0; k < kLanes<F>; ++k) {
    if (!((pass >> k) & 1u)) continue;
    const float u = attr[st.u][k], v = attr[st.v][k];
    const float footprint =
        FootprintSquared(t, PlaneOf(t, e, st.u), PlaneOf(t, e, st.v), st.sampler.levels[0], w[k], u, v);
    float rgba[4];
    SampleTexture(st.sampler, footprint, u, v, rgba);
    for (int ch = 0; ch < 4; ++ch) texel->c[ch][k] = rgba[ch];
  }
}

// Runs the stages in order, each reading the result of the one before through `current`. With no
// stages the clamped diffuse colour comes back unchanged.
template <class F>
static Colour4<F> RunStages(const TriangleSetup& t, const ExtraPlanes& e, const PixelState& p, uint32_t pass, F w,
                            const F* attr) {
  StageInputs<F> in;
  in.diffuse = {{Clamp255F(attr[kAttrR]), Clamp255F(attr[kAttrG]), Clamp255F(attr[kAttrB]), Clamp255F(attr[kAttrA])}};
  // There is no interpolated specular alpha, so an argument that reads it gets 255.
  in.specular = {{Clamp255F(attr[kAttrSpecR]), Clamp255F(attr[kAttrSpecG]), Clamp255F(attr[kAttrSpecB]), F{} + 255.0f}};
  for (int ch = 0; ch < 4; ++ch) in.factor.c[ch] = F{} + p.factor[ch];
  in.current = in.diffuse;
  for (int s = 0; s < p.stageCount; ++s) {
    const StageState& st = p.stages[s];
    SampleStageLanes(t, e, st, pass, w, attr, &in.texel);
    // The result is gathered apart from `in`, so all four channels of a stage read the previous
    // stage's `current`; it is replaced only once they are done.
    Colour4<F> out;
    for (int ch = 0; ch < 3; ++ch)
      out.c[ch] = Operate(st.colorOp, ArgChannel(in, st.colorArg1, ch), ArgChannel(in, st.colorArg2, ch), in);
    // A disabled alpha operation passes the previous alpha through while the colour operation
    // still runs.
    out.c[3] = st.alphaOp == D3DTOP_DISABLE
                   ? in.current.c[3]
                   : Operate(st.alphaOp, ArgChannel(in, st.alphaArg1, 3), ArgChannel(in, st.alphaArg2, 3), in);
    in.current = out;
  }
  return in.current;
}

// 0..255 lanes of a stored colour; targets without alpha read opaque.
template <class F>
static Colour4<F> LoadColour(const RasterTarget& rt, const PixelState& p, size_t at) {
  Colour4<F> d;
  if (p.format != ColorFormat::k565) {
    IntOf<F> c;
    // Copies a whole group of lanes, uncovered ones included, so those pixels must exist in the
    // row; memcpy allows any alignment.
    __builtin_memcpy(&c, rt.color32 + at, sizeof c);
    if (p.format == ColorFormat::kX8R8G8B8) c |= int32_t(0xFF000000u);
    for (int k = 0; k < 4; ++k) d.c[k] = Channel(c, k == 3 ? 24 : 16 - 8 * k);
    return d;
  }
  for (int k = 0; k < kLanes<F>; ++k) {
    uint32_t argb;
    if (p.format == ColorFormat::k565) {
      const uint32_t c = rt.color[at + size_t(k)];
      const uint32_t r5 = c >> 11, g6 = (c >> 5) & 63u, b5 = c & 31u;
      // Repeating the top bits in the low ones stretches 5 or 6 bits over the full range: red 31
      // becomes 248 | 7 = 255, red 16 becomes 128 | 4 = 132, and 0 stays 0.
      argb = 0xFF000000u | ((r5 << 3 | r5 >> 2) << 16) | ((g6 << 2 | g6 >> 4) << 8) | (b5 << 3 | b5 >> 2);
    } else {
      argb = rt.color32[at + size_t(k)];
      if (p.format == ColorFormat::kX8R8G8B8) argb |= 0xFF000000u;
    }
    d.c[0][k] = Channel(argb, 16);
    d.c[1][k] = Channel(argb, 8);
    d.c[2][k] = Channel(argb, 0);
    d.c[3][k] = Channel(argb, 24);
  }
  return d;
}

// One blend factor for channel `ch` (3: alpha), 0..1.
template <class F>
static F BlendFactor(DWORD factor, const Colour4<F>& s, const Colour4<F>& d, int ch) {
  constexpr float k = 1.0f / 255.0f;
  switch (factor) {
    case D3DBLEND_ZERO: return F{};
    case D3DBLEND_SRCCOLOR: return s.c[ch] * k;
    case D3DBLEND_INVSRCCOLOR: return 1.0f - s.c[ch] * k;
    case D3DBLEND_SRCALPHA: return s.c[3] * k;
    case D3DBLEND_INVSRCALPHA: return 1.0f - s.c[3] * k;
    case D3DBLEND_DESTALPHA: return d.c[3] * k;
    case D3DBLEND_INVDESTALPHA: return 1.0f - d.c[3] * k;
    case D3DBLEND_DESTCOLOR: return d.c[ch] * k;
    case D3DBLEND_INVDESTCOLOR: return 1.0f - d.c[ch] * k;
    // Colour uses the smaller of source alpha and the room left in destination alpha; the alpha
    // channel uses 1.
    case D3DBLEND_SRCALPHASAT: return ch == 3 ? F{} + 1.0f : MinOf(s.c[3] * k, 1.0f - d.c[3] * k);
    default: return F{} + 1.0f;  // D3DBLEND_ONE
  }
}

// Weighs source and destination per channel, adds them and clamps. With source alpha 51 and the
// usual alpha blend, 200 over 100 gives 200 * 0.2 + 100 * 0.8 = 120.
template <class F>
static Colour4<F> Blend(const PixelState& p, const Colour4<F>& s, const Colour4<F>& d) {
  DWORD src = p.srcBlend, dst = p.destBlend;
  // The two BOTH modes set both factors and override destBlend. Each sets src to a value the other
  // test does not match, so at most one applies.
  if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
  if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
  Colour4<F> out;
  for (int ch = 0; ch < 4; ++ch)
    out.c[ch] = Clamp255F(s.c[ch] * BlendFactor(src, s, d, ch) + d.c[ch] * BlendFactor(dst, s, d, ch));
  return out;
}

// Rounds, packs and writes the lanes in `pass`; other pixels keep their colour and depth. `depth`
// must be in the format of the buffer that is present, as ShadeFullLanes prepares it.
template <class F>
static void StoreFull(const RasterTarget& rt, const PixelState& p, size_t at, uint32_t pass, const Colour4<F>& c,
                      IntOf<F> depth, bool writeDepth) {
  using I = IntOf<F>;
  const I r = Round8(c.c[0]), g = Round8(c.c[1]), b = Round8(c.c[2]);
  // Formats other than A8R8G8B8 ignore the computed alpha; X8R8G8B8 gets 255 in its top byte.
  const I a = p.format == ColorFormat::kA8R8G8B8 ? Round8(c.c[3]) : I{} + 255;
  const I packed = p.format == ColorFormat::k565 ? To565(r, g, b) : (a << 24) | (r << 16) | (g << 8) | b;
  for (int k = 0; k < kLanes<F>; ++k) {
    if (!((pass >> k) & 1u)) continue;
    if (p.format == ColorFormat::k565)
      rt.color[at + size_t(k)] = uint16_t(packed[k]);
    else
      rt.color32[at + size_t(k)] = uint32_t(packed[k]);
    if (!writeDepth) continue;
    if (rt.depth32)
      rt.depth32[at + size_t(k)] = uint32_t(depth[k]);
    else
      rt.depth[at + size_t(k)] = uint16_t(depth[k]);
  }
}

// The lanes at pixels x .. x + lanes - 1 of row y; `pass` marks the covered ones.
template <class F>
static void ShadeFullLanes(const TriangleSetup& t, const ExtraPlanes& e, const RasterTarget& rt, const PixelState& p,
                           float yr, F xr, size_t at, uint32_t pass) {
  using I = IntOf<F>;
  // Without a depth buffer all covered lanes go on, and `depth` stays zero and is never stored,
  // because depthTest also guards the write below.
  const bool depthTest = rt.depth || rt.depth32;
  I depth = {};
  if (depthTest) {
    const F z = (t.z.p0 + t.z.py * yr) + t.z.px * xr;
    I stored;
    if (rt.depth32) {
      depth = DepthToUnorm24(z);
      // Only the low 24 bits hold depth, so the top byte is masked off before comparing.
      for (int k = 0; k < kLanes<F>; ++k) stored[k] = int32_t(rt.depth32[at + size_t(k)] & 0xFFFFFFu);
    } else {
      depth = DepthToUnorm(z);
      for (int k = 0; k < kLanes<F>; ++k) stored[k] = rt.depth[at + size_t(k)];
    }
    // Lanes that fail leave `pass` here, before any texture is read. The depth write waits until
    // the end, so a pixel dropped by the alpha test keeps its old depth.
    if (!(pass &= Compare(p.zFunc, depth, stored))) return;
  }
  // Attributes are stored as planes that are linear on screen; multiplying by the reciprocal of
  // the q plane gives the perspective-correct value. The row part is added first, in the same
  // order for every lane.
  const F w = 1.0f / ((t.q.p0 + t.q.py * yr) + t.q.px * xr);
  F attr[kAttrCount];
  for (int i = 0; i < kAttrCount; ++i) {
    // Attributes not marked in attrsRead are zero, so the mask must cover everything the stages,
    // the specular add and the fog read.
    if (!((p.attrsRead >> i) & 1u)) {
      attr[i] = F{};
      continue;
    }
    const Plane& pl = PlaneOf(t, e, i);
    attr[i] = ((pl.p0 + pl.py * yr) + pl.px * xr) * w;
  }
  Colour4<F> c = RunStages(t, e, p, pass, w, attr);
  // Added after the stages and before fog, so highlights are fogged too. Alpha is left alone.
  if (p.specular)
    for (int ch = 0; ch < 3; ++ch) c.c[ch] = Clamp255F(c.c[ch] + Clamp255F(attr[kAttrSpecR + ch]));
  if (p.fog) {
    // The factor is the share of the pixel's own colour: 1 leaves it as it is, 0 gives pure fog
    // colour. The clamp keeps the mix between the two.
    const F f = MinOf(MaxOf(attr[kAttrFog], F{}), F{} + 1.0f);
    for (int ch = 0; ch < 3; ++ch) c.c[ch] = c.c[ch] * f + p.fogColor[ch] * (1.0f - f);
  }
  // Alpha is rounded first, so it is compared in whole steps with alphaRef. Failing lanes lose
  // both their colour and their depth write.
  if (p.alphaTest && !(pass &= Compare(p.alphaFunc, Round8(c.c[3]), I{} + p.alphaRef))) return;
  if (p.blend) c = Blend(p, c, LoadColour<F>(rt, p, at));
  StoreFull(rt, p, at, pass, c, depth, depthTest && p.zWrite);
}

// Each span in parts of the lane width, as the plain spans are.
template <class F>
static void RasteriseFull(const RasterTarget& rt, const RasterState& s, const PixelRect& rect, const TriangleSetup& t,
                          const ExtraPlanes& extra) {
  // Eight lanes make one part per row of a block; four lanes make two.
  constexpr int kL = kLanes<F>, kParts = kBlockSize / kL;
  constexpr uint32_t kAll = (1u << kL) - 1u;
  WalkTriangle(t, rect, [&](int y, int x, uint32_t mask) {
    const float yr = float(y) - t.y0;
    const size_t at = size_t(y) * size_t(rt.pitch) + size_t(x);
    for (int h = 0; h < kParts; ++h) {
      // Cuts this part's bits out of the row mask. With four lanes and mask 0x30, part 0 is empty
      // and skipped, and part 1 gets 0x3: pixels x + 4 and x + 5.
      const uint32_t lanes = (mask >> (kL * h)) & kAll;
      if (lanes)
        ShadeFullLanes(t, extra, rt, s.pixel, yr, ToFloat(LaneTraits<F>::kIndex + (x + kL * h)) - t.x0,
                       at + size_t(kL * h), lanes);
    }
  });
}
