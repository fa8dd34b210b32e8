// The keys the programs react to, as the window reports them and as a
// command line names them (SDL's key names, in any case: "space", "left").
#pragma once

#include <string_view>

namespace host {

enum class Key : unsigned char { None, Space, Left, Right, Up, Down, W, H };

// "none" names Key::None. False for any other name.
bool KeyFromName(std::string_view name, Key* key);

}  // namespace host
