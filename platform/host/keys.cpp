/*
 * Looks a key up by name in a short table, ignoring the letter case of the name given; an unlisted
 * name returns false and leaves the caller's key unchanged.
 */
#include "platform/host/keys.h"

#include <cctype>

namespace host {
namespace {

struct NamedKey {
  const char* name;
  Key key;
};

constexpr NamedKey kNames[] = {
    {"none", Key::None}, {"space", Key::Space}, {"left", Key::Left}, {"right", Key::Right},
    {"up", Key::Up},     {"down", Key::Down},   {"w", Key::W},       {"h", Key::H},
};

// Only `a` is lowered, so the table's names must be lower case.
bool SameName(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return i == a.size() && !b[i];
}

}  // namespace

bool KeyFromName(std::string_view name, Key* key) {
  for (const NamedKey& k : kNames) {
    if (SameName(name, k.name)) {
      *key = k.key;
      return true;
    }
  }
  return false;
}

}  // namespace host
