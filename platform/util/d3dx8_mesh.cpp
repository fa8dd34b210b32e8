// D3DX8's mesh loading: a .x file read into memory, parsed by the .x reader
// (xfile/), and put into device buffers; the material buffer accessors.
#include "platform/util/d3dx8.h"
#include "platform/util/xfile/x_device_mesh.h"
#include "platform/util/xfile/x_file.h"
#include "platform/util/xfile/x_mesh.h"

namespace {

constexpr size_t kMaxXFileBytes = size_t(256) << 20;

// One adjacency entry per triangle edge; we report no neighbours.
Ref<D3DXBuffer> NoAdjacency(DWORD faces) {
  Ref<D3DXBuffer> b = MakeRef<D3DXBuffer>();
  b->bytes.assign(size_t(faces) * 3 * sizeof(DWORD), 0xFF);
  return b;
}

}  // namespace

HRESULT D3DX8::LoadMeshFromX(const char* path, DWORD options, Direct3DDevice8* device, Ref<D3DXBuffer>* adjacency,
                             Ref<D3DXBuffer>* materials, int32_t* materialCount, Ref<D3DXMesh>* out) {
  std::vector<uint8_t> bytes;
  const std::string name = path ? path : "(null)";
  switch (ReadWholeFile(path, kMaxXFileBytes, &bytes)) {
    case XFileStatus::kOk: break;
    case XFileStatus::kNotFound: lastError_ = name + ": file not found"; return D3DXERR_FILENOTFOUND;
    case XFileStatus::kTooLarge: lastError_ = name + ": file too large"; return D3DXERR_INVALIDDATA;
    case XFileStatus::kReadError: lastError_ = name + ": cannot read the file"; return D3DXERR_INVALIDDATA;
  }
  const HRESULT hr =
      LoadMeshFromXInMemory(bytes.data(), bytes.size(), options, device, adjacency, materials, materialCount, out);
  if (FAILED(hr)) lastError_ = name + ": " + lastError_;
  return hr;
}

// Options are not needed: buffers are always in memory and indices always 32-bit.
HRESULT D3DX8::LoadMeshFromXInMemory(const void* data, size_t size, DWORD, Direct3DDevice8* device,
                                     Ref<D3DXBuffer>* adjacency, Ref<D3DXBuffer>* materials, int32_t* materialCount,
                                     Ref<D3DXMesh>* out) {
  lastError_.clear();
  if (!device || !out) {
    lastError_ = "no device or no mesh to receive";
    return D3DERR_INVALIDCALL;
  }
  XMesh mesh;
  if (!ReadXMesh(data, size, &mesh, &lastError_)) return D3DXERR_INVALIDDATA;
  Ref<D3DXMesh> created;
  if (const HRESULT hr = CreateDeviceMesh(mesh, device, &created); FAILED(hr)) {
    lastError_ = "the device refused the mesh's buffers";
    return hr;
  }
  if (materials) {
    Ref<D3DXBuffer> buffer = MakeRef<D3DXBuffer>();
    for (XMaterial& m : mesh.materials) buffer->materials.push_back({m.material, std::move(m.texture)});
    *materials = buffer;
  }
  if (materialCount) *materialCount = int32_t(mesh.materials.size());
  if (adjacency) *adjacency = NoAdjacency(created->GetNumFaces());
  *out = created;
  return D3D_OK;
}

HRESULT D3DX8::BufferGetMaterial(D3DXBuffer* buffer, int32_t index, D3DMATERIAL8* out) {
  if (!buffer || !out || index < 0 || size_t(index) >= buffer->materials.size()) return D3DERR_INVALIDCALL;
  *out = buffer->materials[size_t(index)].material;
  return D3D_OK;
}

std::string D3DX8::BufferGetTextureName(D3DXBuffer* buffer, int32_t index) {
  if (!buffer || index < 0 || size_t(index) >= buffer->materials.size()) return {};
  return buffer->materials[size_t(index)].textureFilename;
}
