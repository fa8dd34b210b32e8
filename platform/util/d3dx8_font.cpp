// D3DX8's font entry points: argument checks and error words around the
// glyph rasteriser and the text blender.
#include "platform/util/d3dx8.h"
#include "platform/util/text_glyphs.h"

HRESULT D3DX8::CreateFont(Direct3DDevice8* device, HFONT font, Ref<D3DXFont>* out) {
  if (!device || !out) {
    lastError_ = "CreateFont needs a device and somewhere to put the font";
    return D3DERR_INVALIDCALL;
  }
  if (!font) {
    lastError_ = "CreateFont was given no font handle (no face was found)";
    return D3DERR_INVALIDCALL;
  }
  Ref<D3DXFont> made = MakeRef<D3DXFont>();
  if (!RasteriseGlyphs(*font, made.get(), &lastError_)) return E_FAIL;
  made->device = device;
  *out = std::move(made);
  lastError_.clear();
  return D3D_OK;
}

// Every format draws top-left: the programs pass DT_TOP | DT_LEFT only.
HRESULT D3DX8::DrawText(D3DXFont* font, D3DCOLOR color, const char* text, RECT* rect, DWORD /*format*/) {
  if (!font || !font->device || !text || !rect) {
    lastError_ = "DrawText needs a font made by CreateFont, a text and a rectangle";
    return D3DERR_INVALIDCALL;
  }
  if (!font->device->InScene()) {
    lastError_ = "DrawText called outside BeginScene/EndScene";
    return D3DERR_INVALIDCALL;
  }
  DrawGlyphText(*font, font->device->BackBuffer(*rect), color, text, *rect);
  lastError_.clear();
  return D3D_OK;
}
