// The reference's context and state: what a draw needs set before it runs.
#include "reference/gl_reference.h"

#include <algorithm>
#include <cstring>

#include "reference/gl_context.h"

namespace {

// Our projection maps depth to 0..w and samples pixel i at x = i; GL clips z
// to -w..w and samples at i + 0.5. Composing P with the clip-space map
//   x' = x + w/W,  y' = w/H - y,  z' = 2z - w
// makes GL clip the near plane at z = 0 and store depth z/w, and moves the
// picture half a pixel so GL's centre i + 0.5 sees the point our pixel i
// sees. The picture is also turned upside down in GL's y-up window: our top
// row lands in GL's row 0, the first row read back, and llvmpipe's rule for
// centres exactly on an edge then comes out as our top-left rule (drawn
// upright, it includes bottom edges instead of top ones). Row vectors: the
// map is applied as P * M, i.e. to P's columns.
D3DMATRIX GlProjection(const D3DMATRIX& p, int width, int height) {
  D3DMATRIX out = p;
  for (int r = 0; r < 4; ++r) {
    const float w = p.m[r][3];
    out.m[r][0] = p.m[r][0] + w / float(width);
    out.m[r][1] = w / float(height) - p.m[r][1];
    out.m[r][2] = 2.0f * p.m[r][2] - w;
  }
  return out;
}

bool HasExtension(const char* name) {
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return all && std::strstr(all, name) != nullptr;
}

// State that never changes: our platform's fixed conventions.
void SetFixedState(int width, int height) {
  glViewport(0, 0, width, height);
  glDepthRange(0.0, 1.0);
  glDisable(GL_DITHER);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  // The picture is upside down in GL's window, which turns our clockwise
  // (drawn) triangles counter-clockwise there.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glShadeModel(GL_SMOOTH);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glDisable(GL_NORMALIZE);
  glDisable(GL_RESCALE_NORMAL);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  const float zero[4] = {0, 0, 0, 0};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
  glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

OSMesaContext CreateContext() {
  for (GLint depthBits : {24, 16}) {
    if (OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, depthBits, 0, 0, nullptr)) return context;
  }
  return nullptr;
}

}  // namespace

// OSMesa keeps a small record for every buffer a context was bound to and
// never frees it; that is its leak, not ours, so sanitizer runs ignore it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

GlReference::GlReference() = default;

GlReference::~GlReference() {
  if (!gl_) return;
  if (MakeCurrent()) DeleteTextures(gl_.get());
  OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  OSMesaDestroyContext(gl_->context);
}

bool GlReference::MakeCurrent() {
  if (!gl_) return false;
  if (OSMesaGetCurrentContext() == gl_->context) return true;
  return OSMesaMakeCurrent(gl_->context, gl_->colour.data(), GL_UNSIGNED_BYTE, width_, height_) == GL_TRUE;
}

bool GlReference::Init(int width, int height, std::string* error) {
  if (gl_) return *error = "already initialised", false;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return *error = "frame size out of range", false;
  auto gl = std::make_unique<GlContext>();
  gl->context = CreateContext();
  if (!gl->context) return *error = "OSMesa could not create an RGBA context with a depth buffer", false;
  gl->colour.assign(size_t(width) * size_t(height) * 4, 0);
  if (!OSMesaMakeCurrent(gl->context, gl->colour.data(), GL_UNSIGNED_BYTE, width, height)) {
    OSMesaDestroyContext(gl->context);
    return *error = "OSMesa could not bind the colour buffer", false;
  }
  // Vertex colours are 0xAARRGGBB words, bytes B, G, R, A in memory.
  if (!HasExtension("GL_ARB_vertex_array_bgra") && !HasExtension("GL_EXT_vertex_array_bgra")) {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(gl->context);
    return *error = "GL lacks BGRA vertex colours", false;
  }
  gl_ = std::move(gl);
  width_ = width;
  height_ = height;
  SetFixedState(width, height);
  D3DMATRIX identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  SetTransforms(identity, identity, identity);
  return true;
}

void GlReference::Clear(D3DCOLOR color, float depth) {
  if (!MakeCurrent()) return;
  float c[4];
  Rgba(color, c);
  glClearColor(c[0], c[1], c[2], c[3]);
  glClearDepth(std::clamp(depth, 0.0f, 1.0f));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlReference::SetTransforms(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection) {
  if (!MakeCurrent()) return;
  world_ = world;
  view_ = view;
  // A row-major D3D matrix read column-major is its transpose: exactly what
  // GL's column-vector convention needs.
  projection_ = projection;
  const D3DMATRIX p = GlProjection(projection, width_, height_);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(&p.m[0][0]);
  if (mirrorZ_) glScalef(1, 1, -1);
  LoadModelView();
}

// GL transforms a light's position by the modelview current when it is set:
// with the View alone loaded, the world-space direction lands in camera space.
void GlReference::LoadModelView() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (mirrorZ_) glScalef(1, 1, -1);
  glMultMatrixf(&view_.m[0][0]);
  if (hasLight_) {
    const float towardLight[4] = {-lightDirection_.x, -lightDirection_.y, -lightDirection_.z, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, towardLight);
  }
  glMultMatrixf(&world_.m[0][0]);  // (World * View)^T = View^T * World^T
}

bool GlReference::SetLighting(bool enabled, D3DCOLOR ambient, const D3DLIGHT8* light, const D3DMATERIAL8& material) {
  if (!MakeCurrent()) return false;
  if (light && light->Type != D3DLIGHT_DIRECTIONAL) return false;
  lighting_ = enabled;
  if (!enabled) {
    glDisable(GL_LIGHTING);
    return true;
  }
  glEnable(GL_LIGHTING);
  float c[4];
  Rgba(ambient, c);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
  Rgba(material.Ambient, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  Rgba(material.Emissive, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
  materialDiffuse_ = material.Diffuse;
  hasLight_ = light != nullptr;
  if (!hasLight_) {
    glDisable(GL_LIGHT0);
    return true;
  }
  glEnable(GL_LIGHT0);
  Rgba(light->Diffuse, c);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, c);
  Rgba(light->Ambient, c);
  glLightfv(GL_LIGHT0, GL_AMBIENT, c);
  lightDirection_ = light->Direction;
  LoadModelView();
  return true;
}

bool GlReference::SetTexture(const Direct3DTexture8* texture, bool linear) {
  if (!MakeCurrent()) return false;
  const GLuint name = texture ? UploadedTexture(gl_.get(), *texture) : 0;
  if (name == 0) {
    glDisable(GL_TEXTURE_2D);
    return texture == nullptr;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  return true;
}

bool GlReference::SetCullMode(DWORD mode) {
  if (!MakeCurrent()) return false;
  switch (mode) {
    case D3DCULL_NONE: glDisable(GL_CULL_FACE); return true;
    case D3DCULL_CW:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      return true;
    case D3DCULL_CCW:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      return true;
    default: return false;
  }
}

void GlReference::Read(std::vector<uint32_t>* out) {
  if (!MakeCurrent()) return out->clear();
  out->resize(size_t(width_) * size_t(height_));
  glFinish();
  // 0xAARRGGBB words; GL's row 0 holds our top row (see GlProjection).
  glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out->data());
  for (uint32_t& pixel : *out) pixel &= 0x00FFFFFFu;
}

std::string GlReference::Renderer() {
  if (!MakeCurrent()) return "";
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}
