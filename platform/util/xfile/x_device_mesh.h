// Puts a read .x mesh into device buffers: a vertex buffer in the mesh's
// format, a 32-bit index buffer, and the D3DXMesh over them.
#pragma once

#include "platform/util/d3dx8.h"
#include "platform/util/xfile/x_mesh.h"

HRESULT CreateDeviceMesh(const XMesh& mesh, Direct3DDevice8* device, Ref<D3DXMesh>* out);
