// The one translation unit that compiles tinygltf's implementation, for the
// glTF writer and reader alike (cmake/tinygltf.cmake).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
