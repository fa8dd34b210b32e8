// The utility layer the programs call: the overlay font and text, .x mesh
// loading with materials and texture names, texture loading from image files.
//
//   Ref<D3DX8> d3dx = CreateD3DX8();
//   d3dx->CreateFont(device, font->hFont(), &overlay);
//   d3dx->DrawText(overlay, 0xFFFFCC00, "60fps", &rect, 0);      // inside a scene
//   d3dx->LoadMeshFromX("frame0.x", D3DXMESH_MANAGED, device, &adj, &mats, &count, &mesh);
//
// Failures come back as negative result codes; the reason, in words, is
// kept by the D3DX8 object for callers that report it (LastError).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/d3d8.h"
#include "platform/util/d3dx8math.h"
#include "platform/util/font.h"

constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr int32_t D3DX_DEFAULT = -1;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD DT_TOP = 0;
constexpr DWORD DT_LEFT = 0;

// A block of bytes handed back by a loader. The material buffer of a mesh
// holds its materials and their texture names.
class D3DXBuffer : public RefCounted {
 public:
  struct MaterialEntry {
    D3DMATERIAL8 material;
    std::string textureFilename;  // as stored in the file; empty when none
  };
  std::vector<MaterialEntry> materials;
  std::vector<uint8_t> bytes;  // adjacency and other raw payloads
};

// A triangle mesh: a vertex buffer in the mesh's own format, 32-bit indices,
// and one attribute (subset number) per triangle.
class D3DXMesh : public RefCounted {
 public:
  struct Subset {
    uint32_t attribId, faceStart, faceCount, vertexStart, vertexCount;
  };

  D3DXMesh(Direct3DDevice8* device, DWORD fvf, UINT vertexCount, Ref<Direct3DVertexBuffer8> vertices,
           Ref<Direct3DIndexBuffer8> indices, std::vector<uint32_t> attributes);

  // Draws exactly the triangles whose attribute is `attribId`.
  HRESULT DrawSubset(DWORD attribId);
  DWORD GetNumVertices() const { return vertexCount_; }
  DWORD GetNumFaces() const { return static_cast<DWORD>(attributes_.size()); }
  DWORD GetFVF() const { return fvf_; }
  UINT GetStride() const { return stride_; }
  const std::vector<Subset>& Subsets() const { return subsets_; }
  const std::vector<uint32_t>& Attributes() const { return attributes_; }  // per face, in face order
  Direct3DVertexBuffer8* VertexBuffer() const { return vertices_.get(); }
  Direct3DIndexBuffer8* IndexBuffer() const { return indices_.get(); }
  // A mesh of its own with the same vertices, faces and subsets: writing
  // one's vertex buffer leaves the other's alone. E_OUTOFMEMORY when the
  // copies do not fit.
  HRESULT Clone(Ref<D3DXMesh>* out) const;

 private:
  Ref<Direct3DDevice8> device_;
  DWORD fvf_;
  UINT stride_;
  UINT vertexCount_;
  Ref<Direct3DVertexBuffer8> vertices_;
  Ref<Direct3DIndexBuffer8> indices_;  // faces sorted by attribute, stable
  std::vector<uint32_t> attributes_;
  std::vector<Subset> subsets_;
};

// Copy bytes out of / into a mesh's vertex buffer. Code 0 on success; a range
// beyond the buffer is refused and nothing is copied. Copies into ranges
// that do not overlap may run at the same time (in the device's jobs).
HRESULT D3DXMeshVertexBuffer8GetData(D3DXMesh* mesh, int32_t offset, int32_t size, DWORD flags, void* data);
HRESULT D3DXMeshVertexBuffer8SetData(D3DXMesh* mesh, int32_t offset, int32_t size, DWORD flags, const void* data);

// The overlay font: printable ASCII glyphs rasterised once, when the font is
// created, as 8-bit coverage masks. Drawing text only reads them.
class D3DXFont : public RefCounted {
 public:
  static constexpr int kFirstChar = 32, kLastChar = 126;
  struct Glyph {
    int width = 0, height = 0;  // of the coverage mask
    int left = 0, top = 0;      // mask origin relative to the pen (top: rows above the baseline)
    int advance = 0;            // pen advance in pixels
    uint32_t offset = 0;        // first byte of the mask in `coverage`
  };
  Glyph glyphs[kLastChar - kFirstChar + 1];
  std::vector<uint8_t> coverage;
  int ascender = 0;             // baseline below the line's top, in pixels
  int lineHeight = 0;           // distance between baselines
  Ref<Direct3DDevice8> device;  // the device whose back buffer DrawText writes

  // Null for characters the font does not hold.
  const Glyph* Find(unsigned char c) const {
    return c >= kFirstChar && c <= kLastChar ? &glyphs[c - kFirstChar] : nullptr;
  }
};

class D3DX8 : public RefCounted {
 public:
  HRESULT CreateFont(Direct3DDevice8* device, HFONT font, Ref<D3DXFont>* out);
  // Draws into the open scene, clipped to `rect`; format 0 is top-left.
  HRESULT DrawText(D3DXFont* font, D3DCOLOR color, const char* text, RECT* rect, DWORD format);

  HRESULT LoadMeshFromX(const char* path, DWORD options, Direct3DDevice8* device, Ref<D3DXBuffer>* adjacency,
                        Ref<D3DXBuffer>* materials, int32_t* materialCount, Ref<D3DXMesh>* out);
  HRESULT LoadMeshFromXInMemory(const void* data, size_t size, DWORD options, Direct3DDevice8* device,
                                Ref<D3DXBuffer>* adjacency, Ref<D3DXBuffer>* materials, int32_t* materialCount,
                                Ref<D3DXMesh>* out);
  // Several files, each as LoadMeshFromX would load it: the files are read
  // and parsed at the same time on the device's threads (RunJobs), then
  // their meshes are made one after another, in path order, on the caller.
  // Reasons go to each result's `error`, not to LastError().
  struct MeshFile {
    HRESULT result = D3D_OK;
    std::string error;  // one line starting with the path, as LastError() gives it
    Ref<D3DXBuffer> materials;
    int32_t materialCount = 0;
    Ref<D3DXMesh> mesh;
  };
  void LoadMeshesFromX(const std::vector<std::string>& paths, DWORD options, Direct3DDevice8* device,
                       std::vector<MeshFile>* out);
  HRESULT BufferGetMaterial(D3DXBuffer* buffer, int32_t index, D3DMATERIAL8* out);
  // The texture name of material `index`; empty when it has none or the index is out of range.
  std::string BufferGetTextureName(D3DXBuffer* buffer, int32_t index);
  // Reads BMP, PNG, JPEG or TGA. A path that does not exist as given is
  // looked up with '\' as '/' and case-insensitively (file_lookup.h). Sizes and
  // mip levels of D3DX_DEFAULT: powers of two and a full chain (texture_build.h).
  HRESULT CreateTextureFromFileEx(Direct3DDevice8* device, const char* path, int32_t width, int32_t height,
                                  int32_t mipLevels, DWORD usage, DWORD format, DWORD pool, DWORD filter,
                                  DWORD mipFilter, D3DCOLOR colorKey, void* srcInfo, void* palette,
                                  Ref<Direct3DTexture8>* out);
  // The same from an image file's bytes already in memory (a glTF's embedded
  // textures); LastError() then names no file.
  HRESULT CreateTextureFromFileInMemoryEx(Direct3DDevice8* device, const void* data, size_t size, int32_t width,
                                          int32_t height, int32_t mipLevels, DWORD usage, DWORD format, DWORD pool,
                                          DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, void* srcInfo,
                                          void* palette, Ref<Direct3DTexture8>* out);

  // Why the last failing call failed, in one line (empty after a success).
  const std::string& LastError() const { return lastError_; }

 private:
  std::string lastError_;
};

Ref<D3DX8> CreateD3DX8();
