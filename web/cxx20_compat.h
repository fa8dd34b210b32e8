// Force-included into every file of the browser build: what the C++
// library of its toolchain (emscripten 3.1.6) lacks of C++20, so that the
// shared sources need no cases for it.
#pragma once

#ifdef __cplusplus
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#endif
