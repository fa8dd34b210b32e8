// D3DXMesh: faces grouped by attribute so each subset is one contiguous
// index range, and the copies in and out of the mesh's vertex buffer.
#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

#include "platform/device/fvf.h"
#include "platform/util/d3dx8.h"
#include "platform/util/xfile/x_mesh.h"

namespace {

size_t IndexBytes(const Direct3DIndexBuffer8& b) { return b.format == D3DFMT_INDEX16 ? 2 : 4; }

// Assembles from bytes or copies, so the buffer needs no particular alignment. The range is not
// checked here: the constructor first trims the attributes to the faces the buffer holds.
uint32_t IndexAt(const Direct3DIndexBuffer8& b, size_t i) {
  const uint8_t* p = b.bytes.data() + i * IndexBytes(b);
  if (IndexBytes(b) == 2) return uint32_t(p[0] | p[1] << 8);
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Stable: faces of one attribute keep their order.
void SortFacesByAttribute(Direct3DIndexBuffer8& indices, std::vector<uint32_t>& attributes) {
  // An empty list counts as sorted and leaves here, so max_element below has an element to point
  // at.
  if (std::is_sorted(attributes.begin(), attributes.end())) return;
  std::vector<uint32_t> order(attributes.size());
  const uint32_t top = *std::max_element(attributes.begin(), attributes.end());
  // The test also bounds the counter table: it gets no more entries than there are faces, however
  // large a single attribute value is.
  if (top < attributes.size()) {  // few distinct attributes, as meshes have: counted into place, in order
    std::vector<uint32_t> next(size_t(top) + 1, 0);
    for (uint32_t a : attributes) ++next[a];
    uint32_t at = 0;
    // Turns counts into start positions: 2, 0, 3 becomes 0, 2, 2, with `at` ending at the total of
    // 5.
    for (uint32_t& n : next) at += std::exchange(n, at);
    // Faces are visited in ascending order and each slot moves its attribute's cursor on by one,
    // which is what keeps the sort stable.
    for (uint32_t f = 0; f < attributes.size(); ++f) order[next[attributes[f]]++] = f;
  } else {
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return attributes[a] < attributes[b]; });
  }
  const size_t faceBytes = 3 * IndexBytes(indices);
  std::vector<uint8_t> bytes(indices.bytes.size());
  std::vector<uint32_t> sorted(attributes.size());
  for (size_t f = 0; f < order.size(); ++f) {
    std::memcpy(&bytes[f * faceBytes], &indices.bytes[order[f] * faceBytes], faceBytes);
    sorted[f] = attributes[order[f]];
  }
  // Written back into the buffer that was passed in, so its contents change in place. Bytes after
  // the last counted face keep their values.
  std::copy(bytes.begin(), bytes.begin() + order.size() * faceBytes, indices.bytes.begin());
  attributes.swap(sorted);
}

}  // namespace

D3DXMesh::D3DXMesh(Direct3DDevice8* device, DWORD fvf, UINT vertexCount, Ref<Direct3DVertexBuffer8> vertices,
                   Ref<Direct3DIndexBuffer8> indices, std::vector<uint32_t> attributes)
    : device_(device),
      fvf_(fvf),
      stride_(FvfStride(fvf)),
      vertexCount_(vertexCount),
      vertices_(std::move(vertices)),
      indices_(std::move(indices)),
      attributes_(std::move(attributes)) {
  // Without indices there are no faces, so the attributes go and no subset is built.
  if (!indices_) {
    attributes_.clear();
    return;
  }
  // A face needs its three indices in the buffer.
  attributes_.resize(std::min(attributes_.size(), indices_->bytes.size() / (3 * IndexBytes(*indices_))));
  // Must come before the scan: the loop opens a subset wherever the attribute changes, so unsorted
  // faces would give several subsets for one attribute and break the binary search in DrawSubset.
  SortFacesByAttribute(*indices_, attributes_);
  for (uint32_t f = 0; f < attributes_.size();) {
    // Attributes 0, 0, 2 give one subset of two faces from face 0 and one of a single face from
    // face 2. UINT32_MAX lets the first index read become the minimum.
    Subset s{attributes_[f], f, 0, UINT32_MAX, 0};
    uint32_t last = 0;
    for (; f < attributes_.size() && attributes_[f] == s.attribId; ++f, ++s.faceCount)
      for (size_t k = 0; k < 3; ++k) {
        const uint32_t index = IndexAt(*indices_, size_t(f) * 3 + k);
        s.vertexStart = std::min(s.vertexStart, index);
        last = std::max(last, index);
      }
    // The range spans the lowest to the highest vertex used, gaps included: indices 4, 5 and 9
    // give start 4 and count 6.
    s.vertexCount = last - s.vertexStart + 1;
    subsets_.push_back(s);
  }
}

// The faces are sorted already: the new mesh takes them as they are.
HRESULT D3DXMesh::Clone(Ref<D3DXMesh>* out) const {
  // `*out` is cleared before anything is allocated, so a caller that gets E_OUTOFMEMORY holds no
  // mesh.
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  try {
    Ref<Direct3DVertexBuffer8> vertices;
    Ref<Direct3DIndexBuffer8> indices;
    if (vertices_) {
      // The buffer starts with size 0 and gets its size from the byte copy. Both buffers are
      // duplicated, so later writes to one mesh's vertices do not show in the other.
      vertices = MakeRef<Direct3DVertexBuffer8>(UINT(0), vertices_->fvf);
      vertices->bytes = vertices_->bytes;
    }
    if (indices_) {
      indices = MakeRef<Direct3DIndexBuffer8>(UINT(0), indices_->format);
      indices->bytes = indices_->bytes;
    }
    *out = MakeRef<D3DXMesh>(device_.get(), fvf_, vertexCount_, vertices, indices, attributes_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

HRESULT D3DXMesh::DrawSubset(DWORD attribId) {
  if (!device_ || !vertices_ || !indices_) return D3DERR_INVALIDCALL;
  // Relies on the subsets being in ascending attribute order, as the constructor leaves them.
  const auto s = std::lower_bound(subsets_.begin(), subsets_.end(), attribId,
                                  [](const Subset& a, DWORD id) { return a.attribId < id; });
  if (s == subsets_.end() || s->attribId != attribId) return D3D_OK;  // no triangles of that attribute
  return device_->DrawIndexedWithFormat(vertices_.get(), stride_, fvf_, indices_.get(), s->vertexStart, s->vertexCount,
                                        s->faceStart * 3, s->faceCount);
}

namespace {

// Checks shared by both copy functions. A null `data` is accepted only with size 0, and an empty
// copy may start right at the end of the buffer.
bool InRange(D3DXMesh* mesh, int32_t offset, int32_t size, const void* data) {
  if (!mesh || !mesh->VertexBuffer() || offset < 0 || size < 0 || (size > 0 && !data)) return false;
  // Added in 64 bits, since offset and size can each be near the top of int32_t and their sum
  // would overflow.
  return int64_t(offset) + size <= int64_t(mesh->VertexBuffer()->bytes.size());
}

}  // namespace

HRESULT D3DXMeshVertexBuffer8GetData(D3DXMesh* mesh, int32_t offset, int32_t size, DWORD, void* data) {
  if (!InRange(mesh, offset, size, data)) return D3DERR_INVALIDCALL;
  // memcpy must not be given a null pointer even for zero bytes, and `data` may be null here.
  if (size > 0) std::memcpy(data, mesh->VertexBuffer()->bytes.data() + offset, size_t(size));
  return D3D_OK;
}

HRESULT D3DXMeshVertexBuffer8SetData(D3DXMesh* mesh, int32_t offset, int32_t size, DWORD, const void* data) {
  if (!InRange(mesh, offset, size, data)) return D3DERR_INVALIDCALL;
  if (size > 0) std::memcpy(mesh->VertexBuffer()->bytes.data() + offset, data, size_t(size));
  return D3D_OK;
}
