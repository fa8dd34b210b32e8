// The reference's mapping of the platform's further fixed-function states
// (lights, specular, blending, tests, fill, fog, texture stages) to GL.
#include <cmath>

#include "reference/gl_context.h"
#include "reference/gl_reference.h"

namespace {

// The table follows the platform's numbering, which starts at 1 with D3DCMP_NEVER, hence f - 1:
// D3DCMP_LESSEQUAL is 4 and picks kMap[3], GL_LEQUAL. A value outside the range, 0 included,
// becomes GL_ALWAYS, so it never indexes past the table.
GLenum Comparison(DWORD f) {
  constexpr GLenum kMap[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS ? kMap[f - 1] : GL_ALWAYS;
}

// Same layout as Comparison, with D3DBLEND_ZERO as 1 and GL_ONE for values out of range. The two
// BOTH factors lie past the end of the table and would also become GL_ONE, so SetPixelTests has to
// split them into a pair before calling this.
GLenum BlendFactor(DWORD f) {
  constexpr GLenum kMap[] = {GL_ZERO,
                             GL_ONE,
                             GL_SRC_COLOR,
                             GL_ONE_MINUS_SRC_COLOR,
                             GL_SRC_ALPHA,
                             GL_ONE_MINUS_SRC_ALPHA,
                             GL_DST_ALPHA,
                             GL_ONE_MINUS_DST_ALPHA,
                             GL_DST_COLOR,
                             GL_ONE_MINUS_DST_COLOR,
                             GL_SRC_ALPHA_SATURATE};
  return f >= D3DBLEND_ZERO && f <= D3DBLEND_SRCALPHASAT ? kMap[f - 1] : GL_ONE;
}

// Modes without a case of their own, plain wrapping among them, repeat.
GLint Wrap(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// Call with only the view in the modelview matrix: GL transforms both the position and the spot
// direction by whatever is loaded at that moment, and the light is given in world space.
void SetLight(GLenum id, const D3DLIGHT8& l) {
  glEnable(id);
  float c[4];
  Rgba(l.Diffuse, c);
  glLightfv(id, GL_DIFFUSE, c);
  Rgba(l.Specular, c);
  glLightfv(id, GL_SPECULAR, c);
  Rgba(l.Ambient, c);
  glLightfv(id, GL_AMBIENT, c);
  const bool directional = l.Type == D3DLIGHT_DIRECTIONAL;
  // The platform gives the direction light travels, while GL wants the direction towards the
  // light, so it is negated. With w = 0 GL treats the vector as a direction, with w = 1 as a
  // point.
  const float position[4] = {directional ? -l.Direction.x : l.Position.x, directional ? -l.Direction.y : l.Position.y,
                             directional ? -l.Direction.z : l.Position.z, directional ? 0.0f : 1.0f};
  glLightfv(id, GL_POSITION, position);
  glLightf(id, GL_CONSTANT_ATTENUATION, directional ? 1.0f : l.Attenuation0);
  glLightf(id, GL_LINEAR_ATTENUATION, directional ? 0.0f : l.Attenuation1);
  glLightf(id, GL_QUADRATIC_ATTENUATION, directional ? 0.0f : l.Attenuation2);
  const float axis[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
  glLightfv(id, GL_SPOT_DIRECTION, axis);
  glLightf(id, GL_SPOT_EXPONENT, 0.0f);
  // Phi is the full cone in radians and GL's cutoff is the half angle in degrees: a Phi of 1.0472
  // (60 degrees) gives 30. A cutoff of 180 means no cone. The zero exponent above keeps the
  // intensity even inside the cone, which is why only spots with Theta equal to Phi can be
  // matched.
  glLightf(id, GL_SPOT_CUTOFF, l.Type == D3DLIGHT_SPOT ? l.Phi * 0.5f * 180.0f / 3.14159265f : 180.0f);
}

bool SetAllLights(const GlStates& s, const D3DMATRIX& view, bool mirrorZ) {
  // GL guarantees just eight lights. A longer list turns lighting off and is refused, even when
  // lighting was not asked for.
  if (!s.lighting || s.lights.size() > 8) {
    glDisable(GL_LIGHTING);
    return s.lights.size() <= 8;
  }
  glEnable(GL_LIGHTING);
  float c[4];
  Rgba(s.ambient, c);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, s.localViewer ? GL_TRUE : GL_FALSE);
  // Adds the specular part after texturing instead of letting the texture modulate it.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  Rgba(s.material.Ambient, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  Rgba(s.material.Emissive, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
  const float none[4] = {0, 0, 0, 0};
  Rgba(s.material.Specular, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s.specular ? c : none);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, s.material.Power);
  // This only chooses what a vertex colour replaces. It takes effect while GL_COLOR_MATERIAL is
  // enabled, which PrepareDraw does for vertices with a diffuse colour.
  glColorMaterial(GL_FRONT_AND_BACK, s.ambientSource == D3DMCS_COLOR1 ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE);
  s.normalize ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
  glMatrixMode(GL_MODELVIEW);
  // The modelview holds world times view for drawing. It is saved here while the lights are placed
  // by the view alone, with the same z mirroring as in LoadModelView so that lights and vertices
  // share one camera space.
  glPushMatrix();
  glLoadIdentity();
  if (mirrorZ) glScalef(1, 1, -1);
  glMultMatrixf(&view.m[0][0]);
  for (GLenum i = 0; i < 8; ++i) {
    if (i < s.lights.size()) {
      const D3DLIGHT8& l = s.lights[i];
      // The matrix is popped on refusal too, or the world transform would be lost and the stack
      // would grow with each failed call. Lights before this one are already set by then.
      if (l.Type == D3DLIGHT_SPOT && l.Theta != l.Phi) return glPopMatrix(), false;
      SetLight(GL_LIGHT0 + i, l);
    } else {
      // Switches off lights left over from an earlier, longer list.
      glDisable(GL_LIGHT0 + i);
    }
  }
  glPopMatrix();
  return true;
}

// A GL combiner function and the factor its result is multiplied by; GL accepts 1, 2 or 4.
struct Combine {
  GLenum function;
  GLfloat scale;
};

// Both select operations map to GL_REPLACE, which reads source 0 alone, so SetCombine puts the
// chosen argument there. The four blends share GL_INTERPOLATE and differ in the weight SetCombine
// gives source 2. Other operations, D3DTOP_DISABLE included, are refused.
bool CombineOf(DWORD op, Combine* c) {
  switch (op) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2: *c = {GL_REPLACE, 1}; return true;
    case D3DTOP_MODULATE: *c = {GL_MODULATE, 1}; return true;
    case D3DTOP_MODULATE2X: *c = {GL_MODULATE, 2}; return true;
    case D3DTOP_MODULATE4X: *c = {GL_MODULATE, 4}; return true;
    case D3DTOP_ADD: *c = {GL_ADD, 1}; return true;
    case D3DTOP_ADDSIGNED: *c = {GL_ADD_SIGNED, 1}; return true;
    case D3DTOP_ADDSIGNED2X: *c = {GL_ADD_SIGNED, 2}; return true;
    case D3DTOP_SUBTRACT: *c = {GL_SUBTRACT, 1}; return true;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: *c = {GL_INTERPOLATE, 1}; return true;
    default: return false;
  }
}

// The low bits of an argument select the source and the higher ones modify it. The alpha combiner
// takes only alpha operands, so alpha replication makes a difference for colour alone.
bool Source(DWORD arg, bool alpha, GLenum* source, GLenum* operand) {
  switch (arg & 0x0F) {
    case D3DTA_DIFFUSE: *source = GL_PRIMARY_COLOR; break;
    case D3DTA_CURRENT: *source = GL_PREVIOUS; break;
    case D3DTA_TEXTURE: *source = GL_TEXTURE; break;
    case D3DTA_TFACTOR: *source = GL_CONSTANT; break;
    default: return false;
  }
  const bool complement = arg & D3DTA_COMPLEMENT;
  if (alpha || (arg & D3DTA_ALPHAREPLICATE))
    *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  else
    *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
  return true;
}

// One channel group (colour or alpha) of a stage as GL_COMBINE.
bool SetCombine(DWORD op, DWORD arg1, DWORD arg2, bool alpha) {
  Combine c;
  if (!CombineOf(op, &c)) return false;
  const GLenum modeName = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum sources[3] = {GLenum(alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB),
                             GLenum(alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB),
                             GLenum(alpha ? GL_SOURCE2_ALPHA : GL_SOURCE2_RGB)};
  const GLenum operands[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                              GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                              GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
  glTexEnvi(GL_TEXTURE_ENV, modeName, GLint(c.function));
  glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, c.scale);
  // Argument 2 is translated even when the operation ignores it, so an unsupported one still fails
  // the stage.
  const DWORD args[2] = {op == D3DTOP_SELECTARG2 ? arg2 : arg1, arg2};
  for (int i = 0; i < 2; ++i) {
    GLenum source, operand;
    if (!Source(args[i], alpha, &source, &operand)) return false;
    glTexEnvi(GL_TEXTURE_ENV, sources[i], GLint(source));
    glTexEnvi(GL_TEXTURE_ENV, operands[i], GLint(operand));
  }
  // GL computes source0 * w + source1 * (1 - w), the platform's blend with argument 1 weighted by
  // alpha. With w = 0.25 the result is a quarter of argument 1 and three quarters of argument 2.
  if (c.function == GL_INTERPOLATE) {
    const GLenum weight = op == D3DTOP_BLENDDIFFUSEALPHA   ? GL_PRIMARY_COLOR
                          : op == D3DTOP_BLENDTEXTUREALPHA ? GL_TEXTURE
                          : op == D3DTOP_BLENDFACTORALPHA  ? GL_CONSTANT
                                                           : GL_PREVIOUS;
    glTexEnvi(GL_TEXTURE_ENV, sources[2], GLint(weight));
    glTexEnvi(GL_TEXTURE_ENV, operands[2], GL_SRC_ALPHA);
  }
  return true;
}

// Leaves `unit` as the active texture unit; SetStates switches back to unit 0 afterwards.
bool SetStage(GlContext* gl, int unit, const GlStates::Stage& st, D3DCOLOR factor) {
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  const GLuint name = st.texture ? UploadedTexture(gl, *st.texture) : 0;
  if (name == 0) {
    glDisable(GL_TEXTURE_2D);
    // A null texture is a valid way to turn the stage off; a texture that could not be uploaded is
    // a failure.
    return st.texture == nullptr;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  const GLint mag = st.linear ? GL_LINEAR : GL_NEAREST;
  // Mip levels matter only when minifying, so the mip filter changes just this one. Point sampling
  // with D3DTEXF_LINEAR gives GL_NEAREST_MIPMAP_LINEAR: nearest texel in each level, blended
  // between two levels.
  GLint min = mag;
  if (st.mipFilter == D3DTEXF_POINT) min = st.linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (st.mipFilter == D3DTEXF_LINEAR) min = st.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(st.addressU));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(st.addressV));
  float c[4];
  Rgba(st.border, c);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
  Rgba(factor, c);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
  // The combiner settings made by SetCombine are ignored in any other environment mode.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  return SetCombine(st.colorOp, st.colorArg1, st.colorArg2, false) &&
         SetCombine(st.alphaOp, st.alphaArg1, st.alphaArg2, true);
}

bool SetFog(const GlStates& s) {
  if (s.fogMode == D3DFOG_NONE) {
    glDisable(GL_FOG);
    return true;
  }
  glEnable(GL_FOG);
  // Start and end are used by the linear mode, density by the exponential ones; setting all three
  // is harmless.
  const GLint mode = s.fogMode == D3DFOG_LINEAR ? GL_LINEAR : s.fogMode == D3DFOG_EXP ? GL_EXP : GL_EXP2;
  glFogi(GL_FOG_MODE, mode);
  glFogf(GL_FOG_START, s.fogStart);
  glFogf(GL_FOG_END, s.fogEnd);
  glFogf(GL_FOG_DENSITY, s.fogDensity);
  float c[4];
  Rgba(s.fogColor, c);
  glFogfv(GL_FOG_COLOR, c);
  return true;
}

void SetPixelTests(const GlStates& s) {
  if (s.blend) {
    glEnable(GL_BLEND);
    DWORD src = s.srcBlend, dst = s.destBlend;
    // The BOTH factors set source and destination together, overriding destBlend.
    if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
    if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
    glBlendFunc(BlendFactor(src), BlendFactor(dst));
  } else {
    glDisable(GL_BLEND);
  }
  if (s.alphaTest) {
    glEnable(GL_ALPHA_TEST);
    // The platform's reference is 0 to 255, GL's 0 to 1: 128 becomes about 0.502.
    glAlphaFunc(Comparison(s.alphaFunc), float(s.alphaRef) / 255.0f);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  glDepthFunc(Comparison(s.zFunc));
  glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
}

}  // namespace

bool GlReference::SetStates(const GlStates& s) {
  if (!MakeCurrent()) return false;
  lighting_ = s.lighting;
  materialDiffuse_ = s.material.Diffuse;
  // GL's non-local viewer looks from +z of its camera space, the platform's
  // from -z (the camera looks along +z): the reference draws non-local
  // lighting in a camera space with z mirrored, which moves no pixel.
  const bool mirror = s.lighting && !s.localViewer;
  if (mirror != mirrorZ_) {
    mirrorZ_ = mirror;
    // Reloads the projection and the modelview with the new mirroring. The two z flips cancel, so
    // positions on screen stay put. It must come before SetAllLights, which places the lights in
    // the mirrored space.
    SetTransforms(world_, view_, projection_);
  }
  if (!SetAllLights(s, view_, mirrorZ_) || !SetCullMode(s.cullMode) || !SetFog(s)) return false;
  SetPixelTests(s);
  const GLenum polygon = s.fillMode == D3DFILL_POINT ? GL_POINT : s.fillMode == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
  glPolygonMode(GL_FRONT_AND_BACK, polygon);
  glShadeModel(s.shadeMode == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
  // The platform's flat shading takes the first vertex's colours; GL's the last, unless told.
  using ProvokingVertex = void (*)(GLenum);
  static const auto provoking = reinterpret_cast<ProvokingVertex>(OSMesaGetProcAddress("glProvokingVertex"));
  constexpr GLenum kFirstVertexConvention = 0x8E4D;
  // The lookup is done once and kept. Without the entry point only flat shading is refused, as
  // smooth shading does not depend on which vertex provokes.
  if (provoking)
    provoking(kFirstVertexConvention);
  else if (s.shadeMode == D3DSHADE_FLAT)
    return false;
  // An empty first stage also turns off the second, whatever it holds: the default Stage has no
  // texture, so SetStage disables unit 1.
  const bool ok = SetStage(gl_.get(), 0, s.stages[0], s.textureFactor) &&
                  (s.stages[0].texture ? SetStage(gl_.get(), 1, s.stages[1], s.textureFactor)
                                       : SetStage(gl_.get(), 1, GlStates::Stage{}, s.textureFactor));
  // Tells PrepareDraw to feed the texture coordinates to unit 1 as well.
  secondStage_ = s.stages[0].texture && s.stages[1].texture;
  // SetTexture works on whichever unit is active and expects unit 0, so this runs even when a
  // stage was refused.
  glActiveTexture(GL_TEXTURE0);
  return ok;
}
