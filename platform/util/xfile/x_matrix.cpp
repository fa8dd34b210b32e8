/*
 * Plain arithmetic on arrays the caller owns: the identity, the product of two transforms, and the
 * matrix that carries normals through one.
 */
#include "platform/util/xfile/x_matrix.h"

#include <cstring>

void IdentityMatrix(double* m) {
  std::memset(m, 0, 16 * sizeof(double));
  m[0] = m[5] = m[10] = m[15] = 1.0;
}

void MultiplyMatrices(const double* a, const double* b, double* out) {
  double r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
  std::memcpy(out, r, sizeof r);
}

void NormalMatrix(const double* w, double* m) {
  auto a = [w](int i, int j) { return w[i * 4 + j]; };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Wrapping the indexes modulo 3 gives each cofactor its sign without a separate factor of
      // -1.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      m[i * 3 + j] = a(i1, j1) * a(i2, j2) - a(i1, j2) * a(i2, j1);
    }
  const double det = a(0, 0) * m[0] + a(0, 1) * m[1] + a(0, 2) * m[2];
  // A mirror diag(-1,1,1) has cofactors diag(1,-1,-1) and determinant -1, so the flip gives
  // diag(-1,1,1).
  if (det < 0)
    for (int k = 0; k < 9; ++k) m[k] = -m[k];
}
