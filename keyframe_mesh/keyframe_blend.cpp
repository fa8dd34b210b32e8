#include "keyframe_mesh/keyframe_blend.h"

KeyFramePair ChooseKeyFrames(int32_t elapsed, const KeyFrame* frames, const int* usable, int usableCount) {
  KeyFramePair pair{usable[0], usable[1], 0.0f};
  for (int j = 0; j + 1 < usableCount; ++j) {
    if (elapsed >= frames[usable[j]].Time) {
      pair.lower = usable[j];
      pair.upper = usable[j + 1];
    }
  }
  const int32_t span = frames[pair.upper].Time - frames[pair.lower].Time;
  if (span <= 0) return pair;  // never divide by a zero time difference
  const float f = static_cast<float>(static_cast<double>(elapsed - frames[pair.lower].Time) / span);
  pair.factor = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  return pair;
}

// Each field is lerped on its own exactly as D3DXVec3Lerp and D3DXVec2Lerp
// do it, a + f * (b - a), so the result has their bits; written out field
// by field the loop is inlined and vectorised, which matters at 200,000
// vertices a frame.
void BlendVertices(const MeshVertex* a, const MeshVertex* b, float f, MeshVertex* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const MeshVertex& A = a[i];
    const MeshVertex& B = b[i];
    MeshVertex& W = out[i];
    W.x = A.x + f * (B.x - A.x);
    W.y = A.y + f * (B.y - A.y);
    W.z = A.z + f * (B.z - A.z);
    W.nx = A.nx + f * (B.nx - A.nx);
    W.ny = A.ny + f * (B.ny - A.ny);
    W.nz = A.nz + f * (B.nz - A.nz);
    W.tu = A.tu + f * (B.tu - A.tu);
    W.tv = A.tv + f * (B.tv - A.tv);
  }
}
