/*
 * Finds where a moment lies between two poses and mixes their vertices. ChooseKeyFrames gives two
 * table indices and a factor; the caller passes that factor with the two snapshots to
 * BlendVertices, which keeps no state, so separate vertex ranges can be blended independently.
 */
#include "keyframe_mesh/keyframe_blend.h"

#include "frame/demo_frame.h"

KeyFramePair ChooseKeyFrames(int32_t elapsed, const KeyFrame* frames, const int* usable, int usableCount) {
  KeyFramePair pair{usable[0], usable[1], 0.0f};
  // The scan does not stop at a match, so the latest start wins. With times 0, 833, 1667 and 2500,
  // elapsed 1250 picks 833 and 1667 with factor 417 / 834 = 0.5; elapsed 2500 keeps the last pair
  // with factor 1.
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

void BlendVertices(const MeshVertex* a, const MeshVertex* b, float f, MeshVertex* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const MeshVertex& A = a[i];
    const MeshVertex& B = b[i];
    MeshVertex& W = out[i];
    D3DVECTOR v;
    D3DVECTOR2 t;
    const D3DVECTOR pa = MakeVector(A.x, A.y, A.z), pb = MakeVector(B.x, B.y, B.z);
    D3DXVec3Lerp(&v, &pa, &pb, f);
    W.x = v.x;
    W.y = v.y;
    W.z = v.z;
    const D3DVECTOR na = MakeVector(A.nx, A.ny, A.nz), nb = MakeVector(B.nx, B.ny, B.nz);
    D3DXVec3Lerp(&v, &na, &nb, f);
    W.nx = v.x;
    W.ny = v.y;
    W.nz = v.z;
    const D3DVECTOR2 ta = MakeVector2(A.tu, A.tv), tb = MakeVector2(B.tu, B.tv);
    D3DXVec2Lerp(&t, &ta, &tb, f);
    W.tu = t.x;
    W.tv = t.y;
  }
}
