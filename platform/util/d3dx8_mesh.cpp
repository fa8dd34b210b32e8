// D3DX8's mesh loading: a .x file read into memory, parsed by the .x reader
// (xfile/), and put into device buffers; the material buffer accessors.
#include <new>

#include "platform/util/d3dx8.h"
#include "platform/util/file_read.h"
#include "platform/util/printable.h"
#include "platform/util/xfile/x_device_mesh.h"
#include "platform/util/xfile/x_mesh.h"

namespace {

// One adjacency entry per triangle edge; we report no neighbours.
Ref<D3DXBuffer> NoAdjacency(DWORD faces) {
  Ref<D3DXBuffer> b = MakeRef<D3DXBuffer>();
  b->bytes.assign(size_t(faces) * 3 * sizeof(DWORD), 0xFF);
  return b;
}

constexpr const char* kNoDevice = "no device or no mesh to receive";

// Reads and parses a file (with `canMake` false, only reads it: there is
// nowhere to put the mesh). The reason in `error` does not name the file.
HRESULT ReadMeshFile(const char* path, bool canMake, XMesh* mesh, std::string* error) {
  error->clear();
  if (!path) {
    *error = "no file name";
    return D3DXERR_FILENOTFOUND;
  }
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(path, &bytes, error)) {
    case FileRead::kOk: break;
    case FileRead::kMissing: return D3DXERR_FILENOTFOUND;
    case FileRead::kRefused: return D3DXERR_INVALIDDATA;
  }
  if (!canMake) {
    *error = kNoDevice;
    return D3DERR_INVALIDCALL;
  }
  return ReadXMesh(bytes.data(), bytes.size(), mesh, error) ? D3D_OK : D3DXERR_INVALIDDATA;
}

// Puts a parsed mesh into device buffers; its materials move to the buffer.
HRESULT MakeMeshWithin(XMesh& mesh, Direct3DDevice8* device, Ref<D3DXBuffer>* adjacency, Ref<D3DXBuffer>* materials,
                       int32_t* materialCount, Ref<D3DXMesh>* out, std::string* error) {
  Ref<D3DXMesh> created;
  if (const HRESULT hr = CreateDeviceMesh(mesh, device, &created); FAILED(hr)) {
    *error = "the device refused the mesh's buffers";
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

// The reader refuses what passes its budget; the device's copies of a mesh
// it accepted may still not fit, and that is a failure too, not an abort.
HRESULT MakeMesh(XMesh& mesh, Direct3DDevice8* device, Ref<D3DXBuffer>* adjacency, Ref<D3DXBuffer>* materials,
                 int32_t* materialCount, Ref<D3DXMesh>* out, std::string* error) {
  try {
    return MakeMeshWithin(mesh, device, adjacency, materials, materialCount, out, error);
  } catch (const std::bad_alloc&) {
    *error = "out of memory putting the mesh into device buffers";
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HRESULT D3DX8::LoadMeshFromX(const char* path, DWORD, Direct3DDevice8* device, Ref<D3DXBuffer>* adjacency,
                             Ref<D3DXBuffer>* materials, int32_t* materialCount, Ref<D3DXMesh>* out) {
  XMesh mesh;
  const std::string name = path ? Printable(path) : "(null)";
  HRESULT hr = ReadMeshFile(path, device && out, &mesh, &lastError_);
  if (SUCCEEDED(hr)) hr = MakeMesh(mesh, device, adjacency, materials, materialCount, out, &lastError_);
  if (FAILED(hr)) lastError_ = name + ": " + lastError_;
  return hr;
}

// Options are not needed: buffers are always in memory and indices always 32-bit.
HRESULT D3DX8::LoadMeshFromXInMemory(const void* data, size_t size, DWORD, Direct3DDevice8* device,
                                     Ref<D3DXBuffer>* adjacency, Ref<D3DXBuffer>* materials, int32_t* materialCount,
                                     Ref<D3DXMesh>* out) {
  lastError_.clear();
  if (!device || !out) {
    lastError_ = kNoDevice;
    return D3DERR_INVALIDCALL;
  }
  XMesh mesh;
  if (!ReadXMesh(data, size, &mesh, &lastError_)) return D3DXERR_INVALIDDATA;
  return MakeMesh(mesh, device, adjacency, materials, materialCount, out, &lastError_);
}

// Reading and parsing touch no device object, so the files go in parallel;
// making the meshes does (references to the device), so it stays on the caller.
void D3DX8::LoadMeshesFromX(const std::vector<std::string>& paths, DWORD, Direct3DDevice8* device,
                            std::vector<MeshFile>* out) {
  out->assign(paths.size(), MeshFile{});
  std::vector<XMesh> meshes(paths.size());
  auto read = [&](UINT i) { (*out)[i].result = ReadMeshFile(paths[i].c_str(), device, &meshes[i], &(*out)[i].error); };
  if (device)
    device->RunJobs(UINT(paths.size()), read);
  else
    for (UINT i = 0; i < paths.size(); ++i) read(i);
  for (size_t i = 0; i < paths.size(); ++i) {
    MeshFile& file = (*out)[i];
    if (SUCCEEDED(file.result))
      file.result = MakeMesh(meshes[i], device, nullptr, &file.materials, &file.materialCount, &file.mesh, &file.error);
    meshes[i] = XMesh{};  // each parsed copy goes as soon as the device holds it
    if (FAILED(file.result)) file.error = Printable(paths[i]) + ": " + file.error;
  }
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
