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

struct D3DVECTOR {
  float x, y, z;
};
struct D3DVECTOR2 {
  float x, y;
};
struct D3DCOLORVALUE {
  float r, g, b, a;
};
struct D3DMATRIX {
  float m[4][4];
};  // row-major; row vectors: p' = p * M

struct RECT {
  int32_t Left, Top, Right, Bottom;
};
struct D3DRECT {
  int32_t x1, y1, x2, y2;
};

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
  // The same for 32-bit back buffers: 0xAARRGGBB, the top byte the alpha of
  // an A8R8G8B8 buffer and 0xFF for X8R8G8B8.
  virtual void PresentFrame32(const uint32_t* pixels, int width, int height, int pitch) = 0;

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
constexpr DWORD D3DFMT_X1R5G5B5 = 24;
constexpr DWORD D3DFMT_A1R5G5B5 = 25;
constexpr DWORD D3DFMT_A4R4G4B4 = 26;
constexpr DWORD D3DFMT_D32 = 71;
constexpr DWORD D3DFMT_D24X8 = 77;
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
constexpr DWORD D3DFVF_TEX2 = 0x200;

// Render states.
constexpr DWORD D3DRS_ZENABLE = 7;
constexpr DWORD D3DRS_FILLMODE = 8;
constexpr DWORD D3DRS_SHADEMODE = 9;
constexpr DWORD D3DRS_ZWRITEENABLE = 14;
constexpr DWORD D3DRS_ALPHATESTENABLE = 15;
constexpr DWORD D3DRS_LASTPIXEL = 16;
constexpr DWORD D3DRS_SRCBLEND = 19;
constexpr DWORD D3DRS_DESTBLEND = 20;
constexpr DWORD D3DRS_CULLMODE = 22;
constexpr DWORD D3DRS_ZFUNC = 23;
constexpr DWORD D3DRS_ALPHAREF = 24;
constexpr DWORD D3DRS_ALPHAFUNC = 25;
constexpr DWORD D3DRS_DITHERENABLE = 26;
constexpr DWORD D3DRS_ALPHABLENDENABLE = 27;
constexpr DWORD D3DRS_FOGENABLE = 28;
constexpr DWORD D3DRS_SPECULARENABLE = 29;
constexpr DWORD D3DRS_FOGCOLOR = 34;
constexpr DWORD D3DRS_FOGTABLEMODE = 35;
constexpr DWORD D3DRS_FOGSTART = 36;
constexpr DWORD D3DRS_FOGEND = 37;
constexpr DWORD D3DRS_FOGDENSITY = 38;
constexpr DWORD D3DRS_RANGEFOGENABLE = 48;
constexpr DWORD D3DRS_STENCILENABLE = 52;
constexpr DWORD D3DRS_TEXTUREFACTOR = 60;
constexpr DWORD D3DRS_CLIPPING = 136;
constexpr DWORD D3DRS_LIGHTING = 137;
constexpr DWORD D3DRS_AMBIENT = 139;
constexpr DWORD D3DRS_FOGVERTEXMODE = 140;
constexpr DWORD D3DRS_COLORVERTEX = 141;
constexpr DWORD D3DRS_LOCALVIEWER = 142;
constexpr DWORD D3DRS_NORMALIZENORMALS = 143;
constexpr DWORD D3DRS_DIFFUSEMATERIALSOURCE = 145;
constexpr DWORD D3DRS_SPECULARMATERIALSOURCE = 146;
constexpr DWORD D3DRS_AMBIENTMATERIALSOURCE = 147;
constexpr DWORD D3DRS_EMISSIVEMATERIALSOURCE = 148;
constexpr DWORD D3DRS_VERTEXBLEND = 151;
constexpr DWORD D3DRS_CLIPPLANEENABLE = 152;
constexpr DWORD D3DCULL_NONE = 1;
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;
constexpr DWORD D3DFILL_POINT = 1;
constexpr DWORD D3DFILL_WIREFRAME = 2;
constexpr DWORD D3DFILL_SOLID = 3;
constexpr DWORD D3DSHADE_FLAT = 1;
constexpr DWORD D3DSHADE_GOURAUD = 2;
constexpr DWORD D3DSHADE_PHONG = 3;
constexpr DWORD D3DZB_FALSE = 0;
constexpr DWORD D3DZB_TRUE = 1;
constexpr DWORD D3DZB_USEW = 2;
// Comparisons (depth and alpha tests).
constexpr DWORD D3DCMP_NEVER = 1;
constexpr DWORD D3DCMP_LESS = 2;
constexpr DWORD D3DCMP_EQUAL = 3;
constexpr DWORD D3DCMP_LESSEQUAL = 4;
constexpr DWORD D3DCMP_GREATER = 5;
constexpr DWORD D3DCMP_NOTEQUAL = 6;
constexpr DWORD D3DCMP_GREATEREQUAL = 7;
constexpr DWORD D3DCMP_ALWAYS = 8;
// Blend factors.
constexpr DWORD D3DBLEND_ZERO = 1;
constexpr DWORD D3DBLEND_ONE = 2;
constexpr DWORD D3DBLEND_SRCCOLOR = 3;
constexpr DWORD D3DBLEND_INVSRCCOLOR = 4;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
constexpr DWORD D3DBLEND_DESTALPHA = 7;
constexpr DWORD D3DBLEND_INVDESTALPHA = 8;
constexpr DWORD D3DBLEND_DESTCOLOR = 9;
constexpr DWORD D3DBLEND_INVDESTCOLOR = 10;
constexpr DWORD D3DBLEND_SRCALPHASAT = 11;
constexpr DWORD D3DBLEND_BOTHSRCALPHA = 12;
constexpr DWORD D3DBLEND_BOTHINVSRCALPHA = 13;
// Fog modes.
constexpr DWORD D3DFOG_NONE = 0;
constexpr DWORD D3DFOG_EXP = 1;
constexpr DWORD D3DFOG_EXP2 = 2;
constexpr DWORD D3DFOG_LINEAR = 3;
// Material colour sources.
constexpr DWORD D3DMCS_MATERIAL = 0;
constexpr DWORD D3DMCS_COLOR1 = 1;
constexpr DWORD D3DMCS_COLOR2 = 2;

// Texture stage states and their values.
constexpr DWORD D3DTSS_COLOROP = 1;
constexpr DWORD D3DTSS_COLORARG1 = 2;
constexpr DWORD D3DTSS_COLORARG2 = 3;
constexpr DWORD D3DTSS_ALPHAOP = 4;
constexpr DWORD D3DTSS_ALPHAARG1 = 5;
constexpr DWORD D3DTSS_ALPHAARG2 = 6;
constexpr DWORD D3DTSS_TEXCOORDINDEX = 11;
constexpr DWORD D3DTSS_ADDRESSU = 13;
constexpr DWORD D3DTSS_ADDRESSV = 14;
constexpr DWORD D3DTSS_BORDERCOLOR = 15;
constexpr DWORD D3DTSS_MAGFILTER = 16;
constexpr DWORD D3DTSS_MINFILTER = 17;
constexpr DWORD D3DTSS_MIPFILTER = 18;
constexpr DWORD D3DTSS_MIPMAPLODBIAS = 19;
constexpr DWORD D3DTSS_MAXMIPLEVEL = 20;
constexpr DWORD D3DTSS_MAXANISOTROPY = 21;
constexpr DWORD D3DTSS_TEXTURETRANSFORMFLAGS = 24;
constexpr DWORD D3DTSS_ADDRESSW = 25;
constexpr DWORD D3DTSS_COLORARG0 = 26;
constexpr DWORD D3DTSS_ALPHAARG0 = 27;
constexpr DWORD D3DTSS_RESULTARG = 28;
constexpr DWORD D3DTEXF_NONE = 0;
constexpr DWORD D3DTEXF_POINT = 1;
constexpr DWORD D3DTEXF_LINEAR = 2;
constexpr DWORD D3DTEXF_ANISOTROPIC = 3;
constexpr DWORD D3DTADDRESS_WRAP = 1;
constexpr DWORD D3DTADDRESS_MIRROR = 2;
constexpr DWORD D3DTADDRESS_CLAMP = 3;
constexpr DWORD D3DTADDRESS_BORDER = 4;
constexpr DWORD D3DTADDRESS_MIRRORONCE = 5;
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_SELECTARG2 = 3;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTOP_MODULATE2X = 5;
constexpr DWORD D3DTOP_MODULATE4X = 6;
constexpr DWORD D3DTOP_ADD = 7;
constexpr DWORD D3DTOP_ADDSIGNED = 8;
constexpr DWORD D3DTOP_ADDSIGNED2X = 9;
constexpr DWORD D3DTOP_SUBTRACT = 10;
constexpr DWORD D3DTOP_ADDSMOOTH = 11;
constexpr DWORD D3DTOP_BLENDDIFFUSEALPHA = 12;
constexpr DWORD D3DTOP_BLENDTEXTUREALPHA = 13;
constexpr DWORD D3DTOP_BLENDFACTORALPHA = 14;
constexpr DWORD D3DTOP_BLENDCURRENTALPHA = 16;
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
constexpr DWORD D3DTA_TFACTOR = 3;
constexpr DWORD D3DTA_SPECULAR = 4;
constexpr DWORD D3DTA_TEMP = 5;
constexpr DWORD D3DTA_COMPLEMENT = 0x10;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

// Transforms.
constexpr DWORD D3DTS_VIEW = 2;
constexpr DWORD D3DTS_PROJECTION = 3;
constexpr DWORD D3DTS_WORLD = 256;

// Clear flags and primitives.
constexpr DWORD D3DCLEAR_TARGET = 1;
constexpr DWORD D3DCLEAR_ZBUFFER = 2;
constexpr DWORD D3DPT_TRIANGLELIST = 4;
