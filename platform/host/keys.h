// The keys the windows report: the same codes from every host, letters the
// same whatever the shift state. Each program takes the ones it reacts to.
#pragma once

namespace host {

// clang-format off
enum class Key : unsigned char {
  None, Space, Escape, Left, Right, Up, Down,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
};
// clang-format on

// 'a'..'z' or 'A'..'Z' to its key; Key::None for any other character.
constexpr Key LetterKey(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c < 'a' || c > 'z') return Key::None;
  return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
}

}  // namespace host
