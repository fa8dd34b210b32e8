// The scene of a .x file (the reader's scene view, x_scene_view.h) as a
// glTF 2.0 model, in memory: a binary .glb, or a .gltf with its buffer and
// textures as files beside it.
//
//   GltfRequest request;
//   request.modelDirectory = "models";  // where the file's textures are looked up
//   std::vector<GltfFile> files;        // files[0] is the .glb or .gltf
//   std::vector<std::string> warnings;
//   if (!WriteGltf(scene, request, &files, &warnings, &reason)) Report(reason);
//
// What becomes what:
// - Frames are nodes, in the file's order and named as in it (a repeated
//   name gets a suffix, the original in the node's extras). A frame that no
//   animation moves keeps its matrix; an animated one gets its translation,
//   rotation and scale. Meshes hang on their frame's node; a skinned mesh
//   gets a node of its own at the top, as glTF asks.
// - Each mesh is one glTF mesh with a primitive per material it uses.
// - Coordinates: the file's are left-handed, glTF's right-handed. Z is
//   mirrored in every position, normal, matrix and quaternion, and every
//   triangle's winding reversed, so the model keeps its front faces and is
//   not seen as its mirror image.
// - Materials are metallic-roughness, with metallic 0, the roughness
//   (2 / (power + 2))^(1/4) of the specular power, the specular colour in
//   KHR_materials_specular, and the alpha mode meshview draws with
//   (material_alpha.h). PNG and JPEG textures are embedded as they are; the
//   other formats are decoded and embedded as PNG.
// - Skins: the frames the weights name are the joints, their offsets the
//   inverse bind matrices, each vertex's four largest weights (summing to
//   1); a vertex no weight names follows its mesh's frame.
// - Each animation set is one animation of linear channels, times in
//   seconds; matrix keys are decomposed into translation, rotation, scale.
//
// Everything the output needs is charged to `budget` first (when given), so
// a conversion too large is refused before its output grows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/memory_budget.h"
#include "platform/util/xfile/x_scene_view.h"

struct GltfRequest {
  std::string modelDirectory = ".";  // the .x file's folder: textures are found from there
  bool binary = true;                // a .glb; otherwise a .gltf with files beside it
  std::string baseName = "model";    // a .gltf's name without its extension, for the files beside it
  MemoryBudget* budget = nullptr;    // none: no limit beyond the memory there is
};

struct GltfFile {
  std::string name;  // relative to the output's folder: "model.glb", "model.bin", "model_0.png"
  std::vector<uint8_t> bytes;
};

// On failure false, with one line in `reason`. Warnings are one line each,
// each said once.
bool WriteGltf(const XScene& scene, const GltfRequest& request, std::vector<GltfFile>* files,
               std::vector<std::string>* warnings, std::string* reason);

// The roughness a material of this specular power gets.
float RoughnessFromPower(float power);
