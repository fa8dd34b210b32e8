// A model as the viewer holds it: the file's scene, its pose and skin, the
// bind pose's vertices and box, the materials as drawn (ambient set to the
// diffuse, an alpha of 0 as 1) and where their textures are; and, per
// device, the mesh, the textures made from them and how each material's
// alpha is drawn.
//
//   ViewModel model;
//   if (!LoadViewModel("ninja.x", &model, &reason)) ...   // reason: one line
//   DeviceModel drawn;
//   CreateDeviceModel(model, device, &drawn, &warnings);
//   PoseModel(model, set, timeMs, drawn, device);   // every frame; nothing allocated
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "meshview/pose.h"
#include "meshview/skin.h"
#include "platform/util/d3dx8.h"
#include "platform/util/texture_cache.h"
#include "platform/util/xfile/x_scene_view.h"

struct ViewModel {
  std::string path, fileName;
  XScene scene;
  std::unique_ptr<ScenePose> pose;
  std::unique_ptr<MeshSkin> skin;
  std::vector<uint8_t> bindVertices;  // the merged mesh's layout
  float box[6] = {0, 0, 0, 0, 0, 0};  // of the bind pose: min x, y, z, max x, y, z
  std::vector<D3DMATERIAL8> materials;
  // Per material: its texture file decoded (shared by the materials naming
  // it), or why it cannot be used; null for none.
  std::vector<std::shared_ptr<const CachedTexture>> textures;
  std::unique_ptr<TextureCache> textureCache;  // builds the textures the devices draw with
  std::vector<std::string> warnings;           // the reader's, and the textures' problems

  bool HasNormals() const { return (scene.mesh.fvf & D3DFVF_NORMAL) != 0; }
  // The set a command line names: its index or its name; -1 when none matches.
  int FindSet(const std::string& nameOrIndex) const;
};

// Reads a .x file, or a .glb or .gltf (told by their first bytes) where
// meshview was built with glTF input.
bool LoadViewModel(const std::string& path, ViewModel* out, std::string* reason);

struct DeviceModel {
  Ref<D3DXMesh> mesh;
  std::vector<Ref<Direct3DTexture8>> textures;  // per material; null draws untextured
  std::vector<AlphaMode> alphaModes;            // per material, from its alpha and its texture's
};

// Textures that cannot be read were reported when the model was loaded, and
// are left out. Textures hold no device: those `out` already has are kept (a
// new device for a resized window only needs a new mesh), and materials
// naming one file share one texture. The device's answer to the mesh
// (E_OUTOFMEMORY: memory ran out).
HRESULT CreateDeviceModel(const ViewModel& model, Direct3DDevice8* device, DeviceModel* out,
                          std::vector<std::string>* warnings);

// Puts the model's vertices into `set`'s pose at `timeMs` (set < 0: the bind pose).
void PoseModel(ViewModel& model, int set, double timeMs, DeviceModel& drawn, Direct3DDevice8* device);
