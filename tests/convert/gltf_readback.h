// The converter's output read back with tinygltf, for the tests: the model,
// and what a viewer computes from it at rest (each node's global matrix, a
// mesh's vertices moved by its node or skin).
#pragma once

#include <tiny_gltf.h>

#include <string>
#include <vector>

// Reads a .glb or .gltf (its files beside it); images are kept undecoded.
bool ReadGltf(const std::string& path, tinygltf::Model* model, std::string* error);

// Column-major 4 x 4 matrices, glTF's order.
std::vector<double> NodeLocal(const tinygltf::Node& node);
std::vector<std::vector<double>> GlobalMatrices(const tinygltf::Model& model);

// An accessor's floats (normalised integers divided out), `width` per element.
std::vector<double> AccessorValues(const tinygltf::Model& model, int accessor);
