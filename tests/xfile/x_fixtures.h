// One small scene in each encoding, all describing the same mesh: a quad
// and a triangle (7 vertices after the normal split), two materials, one
// given by reference, the other inline with a texture.
#pragma once

#include <string>

std::string QuadText();
std::string QuadBinary(int floatBits);
