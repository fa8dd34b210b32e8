/*
 * Creates a managed vertex buffer and a managed index buffer, fills them from the mesh's arrays
 * and hands both to a new D3DXMesh together with the mesh's attributes.
 */
#include "platform/util/xfile/x_device_mesh.h"

HRESULT CreateDeviceMesh(const XMesh& mesh, Direct3DDevice8* device, Ref<D3DXMesh>* out) {
  if (!device || !out) return D3DERR_INVALIDCALL;
  Ref<Direct3DVertexBuffer8> vertices;
  Ref<Direct3DIndexBuffer8> indices;
  const UINT vertexBytes = UINT(mesh.vertices.size()), indexBytes = UINT(mesh.indices.size() * 4);
  // Each step runs only while hr holds success, so the first failure skips the rest and is the
  // code returned, with *out left as it was.
  HRESULT hr = device->CreateVertexBuffer(vertexBytes, 0, mesh.fvf, D3DPOOL_MANAGED, &vertices);
  if (SUCCEEDED(hr)) hr = D3DVertexBuffer8SetData(vertices.get(), 0, vertexBytes, 0, mesh.vertices.data());
  if (SUCCEEDED(hr)) hr = device->CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices);
  if (SUCCEEDED(hr)) hr = D3DIndexBuffer8SetData(indices.get(), 0, indexBytes, 0, mesh.indices.data());
  if (FAILED(hr)) return hr;
  *out = MakeRef<D3DXMesh>(device, mesh.fvf, mesh.vertexCount, vertices, indices, mesh.attributes);
  return D3D_OK;
}
