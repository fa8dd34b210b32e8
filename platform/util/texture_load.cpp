// D3DX8::CreateTextureFromFileEx: find the file, read it, decode it, build
// the mip chain. Each step's failure keeps its own code and reason.
#include "platform/util/d3dx8.h"
#include "platform/util/file_lookup.h"
#include "platform/util/image.h"
#include "platform/util/texture_build.h"

// Usage and pool change nothing for a texture in memory; there is no source
// information record or palette to fill.
HRESULT D3DX8::CreateTextureFromFileEx(Direct3DDevice8* device, const char* path, int32_t width, int32_t height,
                                       int32_t mipLevels, DWORD /*usage*/, DWORD format, DWORD /*pool*/, DWORD filter,
                                       DWORD mipFilter, D3DCOLOR colorKey, void* /*srcInfo*/, void* /*palette*/,
                                       Ref<Direct3DTexture8>* out) {
  if (!device || !path || !out) {
    lastError_ = "CreateTextureFromFileEx needs a device, a path and somewhere to put the texture";
    return D3DERR_INVALIDCALL;
  }
  std::string found;
  if (!FindFile(path, &found)) {
    lastError_ = std::string("texture file not found: '") + path + "'";
    return D3DXERR_FILENOTFOUND;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(found, &bytes, &lastError_)) return D3DXERR_FILENOTFOUND;

  Image image;
  std::string why;
  if (!DecodeImage(bytes.data(), bytes.size(), &image, &why)) {
    lastError_ = "'" + found + "': " + why;
    return D3DXERR_INVALIDDATA;
  }
  TextureRequest request;
  request.width = width;
  request.height = height;
  request.mipLevels = mipLevels;
  request.format = format;
  request.filter = filter;
  request.mipFilter = mipFilter;
  request.colorKey = colorKey;
  Ref<Direct3DTexture8> texture = MakeRef<Direct3DTexture8>();
  if (const HRESULT hr = BuildTexture(image, request, texture.get(), &why); FAILED(hr)) {
    lastError_ = "'" + found + "': " + why;
    return hr;
  }
  *out = std::move(texture);
  lastError_.clear();
  return D3D_OK;
}
