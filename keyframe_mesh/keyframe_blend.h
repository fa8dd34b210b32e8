// Choosing the two keyframes around a moment of the animation cycle, and
// blending their snapshots.
#pragma once

#include <cstdint>

#include "keyframe_mesh/keyframe.h"

struct KeyFramePair {
  int lower = 0, upper = 0;  // indices into the keyframe table
  float factor = 0;          // 0 at lower, 1 at upper
};

// `usable` lists the indices of the complete keyframes in time order (at
// least two). The last usable keyframe at or before `elapsed` is the lower
// one, but never the last; the factor is clamped to 0..1, which changes
// nothing when every keyframe is usable and keeps a missing first or last
// pose from extrapolating.
KeyFramePair ChooseKeyFrames(int32_t elapsed, const KeyFrame* frames, const int* usable, int usableCount);

// Working vertex i = lerp(a[i], b[i], f) for position, normal (not
// renormalised) and texture coordinates, i < count.
void BlendVertices(const MeshVertex* a, const MeshVertex* b, float f, MeshVertex* out, uint32_t count);
