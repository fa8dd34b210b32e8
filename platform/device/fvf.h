// Where each part of a vertex sits for a flexible vertex format: the one
// layout function, used by the device's vertex fetch and by the utility
// layer's meshes.
//
// The parts follow one another in a fixed order: position, normal, diffuse,
// specular, one or two pairs of texture coordinates. Only the bits below are known
// to this device; any other bit makes the format unusable.
#pragma once

#include <cstdint>

#include "platform/device/d3d8types.h"

constexpr DWORD kSupportedFvfBits =
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1 | D3DFVF_TEX2;

struct FvfLayout {
  uint32_t size = 0;    // bytes per vertex
  int32_t normal = -1;  // byte offsets; -1 when the part is absent
  int32_t diffuse = -1;
  int32_t specular = -1;
  int32_t tex = -1;
  int32_t tex1 = -1;  // the second pair
};

// False when the format lacks a position or holds a part this device cannot read.
inline bool FvfLayoutOf(DWORD fvf, FvfLayout* out) {
  if ((fvf & ~kSupportedFvfBits) != 0 || (fvf & D3DFVF_XYZ) == 0) return false;
  if ((fvf & D3DFVF_TEX1) && (fvf & D3DFVF_TEX2)) return false;  // the count field holds 1 or 2
  FvfLayout l;
  uint32_t at = 12;
  if (fvf & D3DFVF_NORMAL) {
    l.normal = int32_t(at);
    at += 12;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = int32_t(at);
    at += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = int32_t(at);
    at += 4;
  }
  if (fvf & (D3DFVF_TEX1 | D3DFVF_TEX2)) {
    l.tex = int32_t(at);
    at += 8;
  }
  if (fvf & D3DFVF_TEX2) {
    l.tex1 = int32_t(at);
    at += 8;
  }
  l.size = at;
  *out = l;
  return true;
}

// Bytes per vertex; 0 when the format is unusable.
inline uint32_t FvfStride(DWORD fvf) {
  FvfLayout l;
  return FvfLayoutOf(fvf, &l) ? l.size : 0;
}
