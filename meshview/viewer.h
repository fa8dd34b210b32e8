// One view of a model on a device: the device made for a window's size, the
// model's device objects, and a frame drawn from a camera and a view state.
//
//   Viewer viewer(model);
//   if (!viewer.Start(window, width, height, withOverlay, &reason)) ...
//   viewer.Draw(camera, state);   // clear, pose, draw, overlay, present
//
// Render state: lighting when the mesh has normals (and the user has not
// turned it off), a white directional headlight along the view, global
// ambient 0x404040, each material with its ambient set to its diffuse and
// specular on where its power is above 0, textures filtered linearly with
// linear mipmaps, the platform's culling and depth test, transparency by
// material_alpha.h (blended subsets drawn last, without depth writes, back
// faces first; alpha-tested ones with the opaque, both
// sides), an X8R8G8B8 back
// buffer with a 24-bit depth buffer (5-6-5 and 16 bits where the device
// offers no better); the background is 0x202020.
#pragma once

#include <string>

#include "meshview/camera.h"
#include "meshview/model.h"
#include "platform/util/d3dx8.h"

struct ViewState {
  int set = -1;           // the animation set shown; -1 for none
  double timeMs = 0;      // played since the set began; shown and posed as the time into it
  bool help = false;      // H: the keys in the overlay
  bool bindPose = false;  // B: the bind pose whatever the set
  bool wireframe = false;
  bool lighting = true;
  bool paused = false;
};

constexpr D3DCOLOR kBackground = 0xFF202020;
constexpr D3DCOLOR kGlobalAmbient = 0x00404040;

class Viewer {
 public:
  explicit Viewer(ViewModel& model) : model_(model) {}

  // (Re)makes the device, with a back buffer of `width` x `height`,
  // presenting into `window`, and the model's buffers and textures on it.
  // The overlay needs a font: without one it is left out, with a warning.
  // Running out of memory is a failure with that reason, not an abort.
  bool Start(PresentTarget* window, int width, int height, bool overlay, std::string* reason);
  void Draw(const ViewCamera& camera, const ViewState& state);
  // With a caption the overlay shows only it (contact sheets).
  void SetCaption(const std::string& caption) { caption_ = caption; }

  Direct3DDevice8* Device() const { return device_.get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  bool StartWithin(PresentTarget* window, int width, int height, bool overlay, std::string* reason);
  bool CreateDevice(PresentTarget* window, std::string* reason);
  void SetState(const ViewCamera& camera, const ViewState& state);
  void DrawSubsets(bool blended);
  void DrawOverlay(const ViewState& state, double intoSet);

  ViewModel& model_;
  Ref<Direct3D8> d3d_;
  Ref<D3DX8> d3dx_;
  Ref<Direct3DDevice8> device_;
  DeviceModel drawn_;
  Ref<D3DXFont> font_;
  std::vector<std::string> warnings_;
  std::string caption_;
  int width_ = 0, height_ = 0;
};
