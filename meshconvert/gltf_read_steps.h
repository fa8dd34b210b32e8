// The glTF reader's working state, shared by its steps (internal): the
// model tinygltf parsed, the budget, the scene being filled, and checked
// views of accessors. Each step lives in its own file:
//   gltf_read.cpp       the file checked and parsed, then the steps in turn
//   gltf_read_nodes.cpp nodes to frames
//   gltf_read_mesh.cpp  materials, meshes (merged as the .x reader merges) and skins
//   gltf_read_anim.cpp  animations to animation sets
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/memory_budget.h"
#include "platform/util/xfile/x_scene_view.h"

struct GltfRead {
  const tinygltf::Model& model;
  MemoryBudget& budget;
  XScene* scene;
  std::vector<int32_t> frameOf;  // per node: its frame; -1 for a node no scene holds
  std::vector<int32_t> nodeOf;   // per frame: its node
  std::vector<double> combined;  // per frame: 16, the frames' own transforms composed
  std::string reason;

  GltfRead(const tinygltf::Model& m, MemoryBudget& b, XScene* s) : model(m), budget(b), scene(s) {}
  bool Fail(const std::string& why) {
    reason = why;
    return false;
  }
  bool OutOfBudget() { return Fail(budget.Refusal()); }
  void Warn(const std::string& line);  // each line once
};

// An accessor's elements, checked to lie inside their buffer.
struct GltfAccessor {
  const uint8_t* data = nullptr;
  size_t count = 0, stride = 0, componentBytes = 0;
  int componentType = 0, components = 0;
  bool normalized = false;
  // Component `c` of element `i`, as a number (normalised integers to 0..1 or -1..1).
  double Get(size_t i, int c) const;
};

// Accessor `index` of type `type` (or `otherType`), for `what` ("POSITION").
// Unsigned integer components only where `integers` (indices, joints); false with
// the reason set when it is missing, sparse or does not fit its buffer.
bool ViewAccessor(GltfRead& r, int index, int type, int otherType, bool integers, const char* what, GltfAccessor* out);

// The steps, in the order ReadGltfScene runs them.
bool ReadGltfNodes(GltfRead& r);
bool ReadGltfMeshes(GltfRead& r);
bool ReadGltfAnimations(GltfRead& r);

// A z-mirrored glTF matrix (column-major, column vectors) as the .x file's
// (row-major, row vectors): the same 16 numbers with z mirrored back.
void MirrorBack(const double* m, double* out);
