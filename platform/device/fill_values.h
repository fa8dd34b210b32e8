// Filling buffer runs with one value (internal): the clears of whole
// buffers, rectangles and tiles.
#pragma once

#include <cstddef>

// n values from p, 64 bytes a step in four 16-byte stores, then the rest
// one by one: std::fill's loop stores 16 bytes a step with its own count and
// branch (a whole 5-6-5 colour clear took 6 % longer).
template <class T>
static inline void FillValues(T* p, size_t n, T value) {
  typedef T Vector __attribute__((vector_size(16)));
  constexpr size_t kPer = 16 / sizeof(T);
  const Vector v = Vector{} + value;
  for (; n >= 4 * kPer; n -= 4 * kPer, p += 4 * kPer)
    for (size_t k = 0; k < 4 * kPer; k += kPer) __builtin_memcpy(p + k, &v, sizeof v);
  for (; n > 0; --n) *p++ = value;
}
