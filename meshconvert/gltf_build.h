// The glTF writer's working state, shared by its stages (internal): the
// model being built, its one buffer, the warnings, and the handedness flip.
// Each stage lives in its own file:
//   gltf_nodes.cpp       frames to nodes
//   gltf_materials.cpp   materials and textures
//   gltf_meshes.cpp      meshes, primitives and skins
//   gltf_animations.cpp  animation sets
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "meshconvert/gltf_writer.h"
#include "platform/util/printable.h"

struct GltfBuild {
  const XScene& scene;
  const GltfRequest& request;
  tinygltf::Model model;
  std::vector<uint8_t> bin;           // the one buffer
  std::vector<std::string> warnings;  // each once
  std::vector<uint8_t> animated;      // per frame: 1 when an animation moves it
  std::vector<GltfFile> images;       // for a .gltf: the textures as files beside it

  GltfBuild(const XScene& s, const GltfRequest& r) : scene(s), request(r) {}
  void Warn(const std::string& line);
  // Appends `bytes` at a 4-byte boundary as a buffer view; its index.
  int AddView(const void* data, size_t bytes, int target = 0);
  // An accessor over a new view of `data`; min and max are given for
  // positions and animation times.
  int AddAccessor(const void* data, size_t count, int componentType, int type, int target = 0, bool normalized = false,
                  const std::vector<double>* min = nullptr, const std::vector<double>* max = nullptr);
};

// A name from the file as the model holds it: JSON holds only UTF-8, and
// other tools print names, so control bytes and invalid sequences are
// written out as Printable writes them (\xNN).
inline std::string GltfName(const std::string& name) { return Printable(name); }

// The stages, in the order WriteGltf runs them. False with `reason` set
// where the output cannot be made.
void AddNodes(GltfBuild* b);
bool AddMaterials(GltfBuild* b, std::string* reason);
bool AddMeshes(GltfBuild* b, std::string* reason);
void AddAnimations(GltfBuild* b);

// --- The handedness flip (z mirrored), for every stage ---
// A row-major, row-vector .x matrix as a glTF matrix (column-major, column
// vectors: the same 16 numbers), mirrored in z.
void MirrorMatrix(const double* m, double* out);
// A key's quaternion (w, x, y, z as the file stores it) as glTF's x, y, z,
// w, normalised and mirrored.
void MirrorQuaternion(const float* wxyz, double* xyzw);
// A mirrored glTF matrix as translation, rotation (x, y, z, w) and scale;
// false when it is not one (shear).
bool DecomposeMatrix(const double* m, double* t, double* r, double* s);
