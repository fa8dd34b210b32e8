// Drawing: fixed-function vertices handed to GL as client arrays.
#include <climits>
#include <cstdint>

#include "reference/gl_context.h"
#include "reference/gl_reference.h"

namespace {

constexpr DWORD kKnownFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

template <class Index>
constexpr GLenum IndexType();
template <>
constexpr GLenum IndexType<uint32_t>() {
  return GL_UNSIGNED_INT;
}
template <>
constexpr GLenum IndexType<uint16_t>() {
  return GL_UNSIGNED_SHORT;
}

// Also finds the range the indices use, so GL need not scan them again to
// learn how much of the client arrays to fetch.
template <class Index>
bool IndicesInRange(const Index* indices, size_t count, size_t vertexCount, GLuint* low, GLuint* high) {
  size_t lo = SIZE_MAX, hi = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t index = size_t(indices[i]);
    if (index >= vertexCount) return false;
    if (index < lo) lo = index;
    if (index > hi) hi = index;
  }
  *low = GLuint(lo);
  *high = GLuint(hi);
  return true;
}

}  // namespace

size_t FvfSize(DWORD fvf) {
  if ((fvf & ~kKnownFvf) != 0 || (fvf & D3DFVF_XYZ) == 0) return 0;
  size_t size = 12;
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  if (fvf & D3DFVF_TEX1) size += 8;
  return size;
}

// Points GL at each field the format has and supplies a constant for each it
// lacks: no normal is a zero normal (ambient and emissive only), no diffuse
// colour is the material's diffuse when lit and opaque white when not, no
// texture coordinates sample texel (0, 0).
void GlReference::PrepareDraw(const void* vertices, size_t stride, DWORD fvf) {
  const auto* base = static_cast<const uint8_t*>(vertices);
  const GLsizei s = GLsizei(stride);
  size_t offset = 12;
  glVertexPointer(3, GL_FLOAT, s, base);
  if (fvf & D3DFVF_NORMAL) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, s, base + offset);
    offset += 12;
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    glNormal3f(0, 0, 0);
  }
  if (fvf & D3DFVF_DIFFUSE) {
    glEnable(GL_COLOR_MATERIAL);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, base + offset);
    offset += 4;
  } else {
    // Colour material off first, or the colour below would become the diffuse.
    glDisable(GL_COLOR_MATERIAL);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
    const float diffuse[4] = {materialDiffuse_.r, materialDiffuse_.g, materialDiffuse_.b, materialDiffuse_.a};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  }
  if (fvf & D3DFVF_SPECULAR) offset += 4;
  for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
    if (unit == GL_TEXTURE1 && !secondStage_) break;
    glClientActiveTexture(unit);
    if (fvf & D3DFVF_TEX1) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, s, base + offset);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glMultiTexCoord2f(unit, 0, 0);
    }
  }
  glClientActiveTexture(GL_TEXTURE0);
}

template <class Index>
bool GlReference::Draw(const void* vertices, size_t stride, DWORD fvf, size_t vertexCount, const Index* indices,
                       size_t triangleCount) {
  const size_t size = FvfSize(fvf);
  if (size == 0 || stride < size || stride > size_t(INT_MAX)) return false;
  if (triangleCount == 0) return true;
  if (!vertices || !indices || triangleCount > size_t(INT_MAX) / 3) return false;
  const size_t indexCount = triangleCount * 3;
  GLuint low = 0, high = 0;
  if (!IndicesInRange(indices, indexCount, vertexCount, &low, &high)) return false;
  if (!MakeCurrent()) return false;
  PrepareDraw(vertices, stride, fvf);
  glDrawRangeElements(GL_TRIANGLES, low, high, GLsizei(indexCount), IndexType<Index>(), indices);
  return true;
}

bool GlReference::DrawIndexed(const void* vertices, size_t stride, DWORD fvf, size_t vertexCount,
                              const uint32_t* indices, size_t triangleCount) {
  return Draw(vertices, stride, fvf, vertexCount, indices, triangleCount);
}

bool GlReference::DrawIndexed16(const void* vertices, size_t stride, DWORD fvf, size_t vertexCount,
                                const uint16_t* indices, size_t triangleCount) {
  return Draw(vertices, stride, fvf, vertexCount, indices, triangleCount);
}
