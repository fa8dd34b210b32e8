// The fixed-function platform's records, codes and constants.
//
// Spelled and valued as the programs know them, so program code reads like the
// API it was written for. Every vector, colour and matrix component is a
// single-precision float; colour words are 0xAARRGGBB.
#pragma once

#include <cstdint>

using HRESULT = int32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using D3DCOLOR = uint32_t;

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876091Au);
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);
constexpr HRESULT D3DXERR_FILENOTFOUND = static_cast<HRESULT>(0x88760B5Au);
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

struct D3DVECTOR { float x, y, z; };
struct D3DVECTOR2 { float x, y; };
struct D3DCOLORVALUE { float r, g, b, a; };
struct D3DMATRIX { float m[4][4]; };  // row-major; row vectors: p' = p * M

struct RECT { int32_t Left, Top, Right, Bottom; };
struct D3DRECT { int32_t x1, y1, x2, y2; };

struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  float Power;
};
static_assert(sizeof(D3DMATERIAL8) == 68);

enum D3DLIGHTTYPE : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

struct D3DLIGHT8 {
  D3DLIGHTTYPE Type;
  D3DCOLORVALUE Diffuse, Specular, Ambient;
  D3DVECTOR Position, Direction;
  float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};

// The device presents into whatever implements this: a window or an
// offscreen surface. The device knows nothing else about windows.
class PresentTarget {
 public:
  // pixels: R5G6B5, `pitch` pixels per row.
  virtual void PresentFrame(const uint16_t* pixels, int width, int height, int pitch) = 0;

  // Large frames may instead be handed over in parts, so that the device's
  // threads share the conversion: when BeginFrame() returns true the device
  // calls PresentRows() for disjoint ranges of rows (`rows` points at row
  // `first`, `count` rows follow), from several threads at once, then
  // EndFrame() on the presenting thread.
  // A target that does not override these always gets PresentFrame().
  virtual bool BeginFrame(int /*width*/, int /*height*/) { return false; }
  virtual void PresentRows(const uint16_t* /*rows*/, int /*width*/, int /*first*/, int /*count*/, int /*pitch*/) {}
  virtual void EndFrame() {}

 protected:
  ~PresentTarget() = default;
};
using HWND = PresentTarget*;

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  DWORD BackBufferFormat;
  UINT BackBufferCount;
  DWORD MultiSampleType;
  DWORD SwapEffect;
  HWND hDeviceWindow;
  int32_t Windowed;
  int32_t EnableAutoDepthStencil;
  DWORD AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT FullScreen_PresentationInterval;
};

// Formats, devices, usages, pools.
constexpr DWORD D3DFMT_UNKNOWN = 0;
constexpr DWORD D3DFMT_A8R8G8B8 = 21;
constexpr DWORD D3DFMT_X8R8G8B8 = 22;
constexpr DWORD D3DFMT_R5G6B5 = 23;
constexpr DWORD D3DFMT_D16 = 80;
constexpr DWORD D3DFMT_INDEX16 = 101;
constexpr DWORD D3DFMT_INDEX32 = 102;
constexpr DWORD D3DDEVTYPE_HAL = 1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 2;
constexpr DWORD D3DRTYPE_SURFACE = 1;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DPOOL_DEFAULT = 0;
constexpr DWORD D3DPOOL_MANAGED = 1;
constexpr DWORD D3DSWAPEFFECT_FLIP = 2;

// Flexible vertex format bits.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;

// Render states.
constexpr DWORD D3DRS_ZENABLE = 7;
constexpr DWORD D3DRS_FILLMODE = 8;
constexpr DWORD D3DRS_CULLMODE = 22;
constexpr DWORD D3DRS_LIGHTING = 137;
constexpr DWORD D3DRS_AMBIENT = 139;
constexpr DWORD D3DCULL_NONE = 1;
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;
constexpr DWORD D3DFILL_POINT = 1;
constexpr DWORD D3DFILL_WIREFRAME = 2;
constexpr DWORD D3DFILL_SOLID = 3;

// Texture stage states and filters.
constexpr DWORD D3DTSS_MAGFILTER = 16;
constexpr DWORD D3DTSS_MINFILTER = 17;
constexpr DWORD D3DTSS_MIPFILTER = 18;
constexpr DWORD D3DTEXF_NONE = 0;
constexpr DWORD D3DTEXF_POINT = 1;
constexpr DWORD D3DTEXF_LINEAR = 2;

// Transforms.
constexpr DWORD D3DTS_VIEW = 2;
constexpr DWORD D3DTS_PROJECTION = 3;
constexpr DWORD D3DTS_WORLD = 256;

// Clear flags and primitives.
constexpr DWORD D3DCLEAR_TARGET = 1;
constexpr DWORD D3DCLEAR_ZBUFFER = 2;
constexpr DWORD D3DPT_TRIANGLELIST = 4;
