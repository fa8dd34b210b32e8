// D3DX8::CreateTextureFromFileEx: find the file, read it, then as
// CreateTextureFromFileInMemoryEx decode it and build the mip chain. Each
// step's failure keeps its own code and reason.
#include <new>

#include "platform/util/d3dx8.h"
#include "platform/util/file_lookup.h"
#include "platform/util/file_read.h"
#include "platform/util/image.h"
#include "platform/util/printable.h"
#include "platform/util/texture_build.h"

namespace {

// Built by appending: GCC 12 warns falsely about "'" + std::string.
std::string Quoted(const std::string& name) {
  std::string s(1, '\'');
  s += Printable(name);
  s += '\'';
  return s;
}

// The decoded image as a texture; the reason in `error` on failure.
HRESULT DecodeAndBuild(const uint8_t* bytes, size_t size, const TextureRequest& request, Ref<Direct3DTexture8>* out,
                       std::string* error) {
  Image image;
  if (!DecodeImage(bytes, size, &image, error)) return D3DXERR_INVALIDDATA;
  Ref<Direct3DTexture8> texture = MakeRef<Direct3DTexture8>();
  if (const HRESULT hr = BuildTexture(image, request, texture.get(), error); FAILED(hr)) return hr;
  *out = std::move(texture);
  return D3D_OK;
}

}  // namespace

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
  // A path that names something other than a regular file gets the reader's reason.
  std::string found;
  if (!FindFile(path, &found)) found = path;
  std::vector<uint8_t> bytes;
  std::string why;
  switch (ReadWholeFile(found, &bytes, &why)) {
    case FileRead::kOk: break;
    case FileRead::kMissing: lastError_ = "texture file not found: " + Quoted(path); return D3DXERR_FILENOTFOUND;
    case FileRead::kRefused: lastError_ = Quoted(found) + ": " + why; return D3DXERR_FILENOTFOUND;
  }
  if (const HRESULT hr =
          CreateTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), width, height, mipLevels, 0, format, 0,
                                          filter, mipFilter, colorKey, nullptr, nullptr, out);
      FAILED(hr)) {
    lastError_ = Quoted(found) + ": " + lastError_;
    return hr;
  }
  return D3D_OK;
}

HRESULT D3DX8::CreateTextureFromFileInMemoryEx(Direct3DDevice8* device, const void* data, size_t size, int32_t width,
                                               int32_t height, int32_t mipLevels, DWORD /*usage*/, DWORD format,
                                               DWORD /*pool*/, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                               void* /*srcInfo*/, void* /*palette*/, Ref<Direct3DTexture8>* out) {
  if (!device || (!data && size) || !out) {
    lastError_ = "CreateTextureFromFileInMemoryEx needs a device, the bytes and somewhere to put the texture";
    return D3DERR_INVALIDCALL;
  }
  TextureRequest request;
  request.width = width;
  request.height = height;
  request.mipLevels = mipLevels;
  request.format = format;
  request.filter = filter;
  request.mipFilter = mipFilter;
  request.colorKey = colorKey;
  HRESULT hr = E_OUTOFMEMORY;
  std::string why;
  try {
    hr = DecodeAndBuild(static_cast<const uint8_t*>(data), size, request, out, &why);
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  }
  if (FAILED(hr)) {
    lastError_ = why;
    return hr;
  }
  lastError_.clear();
  return D3D_OK;
}
