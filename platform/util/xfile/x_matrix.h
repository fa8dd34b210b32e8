// The 4 x 4 matrices of a .x file's frames, in double: row-major and for row
// vectors (p' = p * m), as FrameTransformMatrix holds them. The scene reader,
// the mesh merge and the viewer's pose and skinning share these.
#pragma once

void IdentityMatrix(double* m);
// out = a * b; `out` may be `a` or `b`.
void MultiplyMatrices(const double* a, const double* b, double* out);
// The cofactor matrix of the upper 3 x 3 (9 values, row-major), signed by
// the determinant: the inverse transpose up to a positive scale, so normals
// keep their side, and defined even when the matrix is singular.
void NormalMatrix(const double* m, double* out);
