// An independent reference rasteriser: replays what our device is asked to
// draw through fixed-function OpenGL on OSMesa (llvmpipe) and reads the frame
// back, so picture tests can compare our device with it.
//
// It follows our platform's conventions, not GL's: row-vector D3D matrices,
// depth 0..1 from near to far with the near plane clipped at z = 0, pixel
// centres at integer coordinates (a centre exactly on an edge drawn only on a
// top or left edge), counter-clockwise triangles (as seen on the screen)
// culled, per-vertex lighting without renormalised normals.
//
// Usage:
//   GlReference gl;
//   if (!gl.Init(640, 480, &error)) ...;
//   gl.Clear(0xFF000000, 1.0f);
//   gl.SetTransforms(world, view, projection);
//   gl.SetLighting(true, ambient, &light, material);
//   gl.SetTexture(texture, /*linear=*/false);
//   gl.DrawIndexed(vertices, stride, fvf, vertexCount, indices, triangleCount);
//   gl.Read(&pixels);   // 0x00RRGGBB, top row first
//
// Each object owns its own OSMesa context and makes it current on the calling
// thread when used, so several may live side by side on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/d3d8.h"
#include "platform/device/d3d8types.h"

struct GlContext;

// The rest of the fixed-function state, in the platform's terms, for
// SetStates. Only what GL can draw the same way is offered: spot lights
// without a penumbra (theta == phi), light ranges beyond the scene, the
// ambient colour from the material or the diffuse vertex colour, stages
// that each have a texture, stage arguments without D3DTA_SPECULAR.
struct GlStates {
  struct Stage {
    const Direct3DTexture8* texture = nullptr;  // null: the stage and those after it are off
    DWORD colorOp = D3DTOP_MODULATE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_SELECTARG1, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
    DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    D3DCOLOR border = 0;
    bool linear = false;  // both filters
    DWORD mipFilter = D3DTEXF_NONE;
  };
  bool lighting = false;
  D3DCOLOR ambient = 0;
  D3DMATERIAL8 material{};
  std::vector<D3DLIGHT8> lights;
  bool specular = false, localViewer = true, normalize = false;
  DWORD ambientSource = D3DMCS_MATERIAL;
  bool blend = false;
  DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS, alphaRef = 0;
  DWORD zFunc = D3DCMP_LESSEQUAL;
  bool zWrite = true;
  DWORD cullMode = D3DCULL_CCW;
  DWORD fillMode = D3DFILL_SOLID, shadeMode = D3DSHADE_GOURAUD;
  DWORD fogMode = D3DFOG_NONE;  // vertex fog
  float fogStart = 0, fogEnd = 1, fogDensity = 1;
  D3DCOLOR fogColor = 0;
  D3DCOLOR textureFactor = 0xFFFFFFFF;
  Stage stages[2];
};

class GlReference {
 public:
  GlReference();
  ~GlReference();
  GlReference(const GlReference&) = delete;
  GlReference& operator=(const GlReference&) = delete;

  // An RGBA 8-bit colour buffer with a 24-bit (else 16-bit) depth buffer;
  // width and height 1 to 4096.
  bool Init(int width, int height, std::string* error);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Until the first SetLighting, lighting is off. Transforms start as identities.
  void Clear(D3DCOLOR color, float depth);
  void SetTransforms(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection);
  // `light` is a directional light or null (no light, ambient and emissive
  // only). Any other light type is refused and leaves the state unchanged.
  bool SetLighting(bool enabled, D3DCOLOR ambient, const D3DLIGHT8* light, const D3DMATERIAL8& material);
  // Null draws untextured. Level 0 is uploaded the first time a texture is
  // seen (again if its size changed); a texture is held until this object
  // goes away, so its address cannot be reused by a different one. A texture
  // without a usable level 0 is refused and the draws go untextured.
  bool SetTexture(const Direct3DTexture8* texture, bool linear);
  // D3DCULL_NONE, D3DCULL_CW or D3DCULL_CCW (the default, as on a new device).
  bool SetCullMode(DWORD mode);
  // Everything in `states` at once (after SetTransforms: lights are placed
  // by the view). False, with the state partly set, when a value has no GL
  // counterpart.
  bool SetStates(const GlStates& states);

  // A triangle list from raw vertices in the fixed-function format `fvf`
  // (XYZ required; NORMAL, DIFFUSE, SPECULAR and TEX1 optional, in that order,
  // specular ignored), `stride` bytes apart. Refused (false, nothing drawn)
  // when the format is unknown, the stride is short of the format or an
  // index reaches past `vertexCount`.
  bool DrawIndexed(const void* vertices, size_t stride, DWORD fvf, size_t vertexCount, const uint32_t* indices,
                   size_t triangleCount);
  bool DrawIndexed16(const void* vertices, size_t stride, DWORD fvf, size_t vertexCount, const uint16_t* indices,
                     size_t triangleCount);

  // The frame as 0x00RRGGBB, top row first, width * height.
  void Read(std::vector<uint32_t>* out);

  // GL's renderer name (e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"), empty before Init.
  std::string Renderer();

 private:
  bool MakeCurrent();
  void LoadModelView();
  void PrepareDraw(const void* vertices, size_t stride, DWORD fvf);
  template <class Index>
  bool Draw(const void* vertices, size_t stride, DWORD fvf, size_t vertexCount, const Index* indices,
            size_t triangleCount);

  std::unique_ptr<GlContext> gl_;
  int width_ = 0, height_ = 0;
  D3DMATRIX view_{};
  D3DMATRIX world_{};
  D3DMATRIX projection_{};
  // GL's camera space with z mirrored (SetStates, for the non-local viewer).
  bool mirrorZ_ = false;
  bool lighting_ = false;
  bool hasLight_ = false;
  D3DVECTOR lightDirection_{};
  D3DCOLORVALUE materialDiffuse_{1, 1, 1, 1};
  bool secondStage_ = false;  // stage 1 reads the same coordinates as stage 0
};

// Size in bytes of the fixed-function vertex format's fields, 0 when the
// format has bits this reference does not know or lacks a position.
size_t FvfSize(DWORD fvf);
