// The glTF reader: a .glb or .gltf file into the scene view the .x reader
// makes (x_scene_view.h), so that meshview draws, animates and skins it with
// the same code as a .x file.
//
//   XScene scene;
//   std::string reason;
//   if (!ReadGltfScene(bytes.data(), bytes.size(), "models", &scene, &reason)) Report(reason);
//
// It undoes what the glTF writer does (gltf_writer.h): z is mirrored back in
// positions, normals, matrices, quaternions and inverse bind matrices, and
// every triangle's winding reversed; nodes become frames (parents first,
// named as the writer's extras say where it made a name unique), each mesh
// instance one mesh of the merged mesh (merged as the .x reader merges), its
// primitives' materials its material list; joints and weights become skin
// weights with the inverse bind matrices as offsets; animations become
// animation sets, times in ticks at the file's rate (4800 a second: the
// .x default), quaternions w first.
// - Materials: the diffuse colour is baseColorFactor, the emissive colour
//   emissiveFactor, the specular colour KHR_materials_specular's (black
//   without it), the power 2 / roughness^4 - 2 (the writer's roughness
//   inverted); the alpha mode is not read: meshview's own rule
//   (material_alpha.h) decides from the colour and texture, as for .x.
// - Textures: every image the file uses is read into XScene::images (from
//   the .glb's buffer, a data URI or a file beside a .gltf), and the
//   material's texture name is that entry's name.
// - Only triangle lists are drawn; other primitives are left out, with a
//   warning. Sparse accessors and accessors without data are refused.
//
// Hostile files: JSON nested deeper than kGltfMaxDepth, or whose parsed
// tree could pass MemoryBudget::LimitFor(the file's size), is refused before
// it is parsed; what is built from it is charged to a budget of LimitFor(the
// file and the files it names, at most 256 MiB of them) first; every index,
// offset and count is checked against what it points into.
// Failures are one line in `reason`, never a crash.
#pragma once

#include <cstddef>
#include <string>

#include "platform/util/xfile/x_scene_view.h"

constexpr int kGltfMaxDepth = 64;

// True for a binary glTF (its magic) or JSON text (its first character,
// after white space and a byte order mark, is '{'); .x files are neither.
// Inline, so that a build without tinygltf tells glTF files apart too.
inline bool LooksLikeGltf(const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  if (size >= 4 && p[0] == 'g' && p[1] == 'l' && p[2] == 'T' && p[3] == 'F') return true;
  size_t i = size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
  while (i < size && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) ++i;
  return i < size && p[i] == '{';
}

// `directory` is where a .gltf's buffers and images are looked up.
bool ReadGltfScene(const void* data, size_t size, const std::string& directory, XScene* out, std::string* reason);
