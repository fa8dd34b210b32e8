// Scenes for the device benchmarks, built straight on the device at any
// back buffer size (the programs fix theirs at 640 x 480).
//
//   BenchDevice d(1920, 1080, threads);     // device, headless window, D3DX, overlay font
//   FullScreenQuad quad(d, FillMode::kTextured);  quad.Draw();
//   KeyframeScene scene(d, dataDir);        // a keyframe_mesh model, camera and light
//   scene.Frame(elapsedMs);                 // blend, upload, draw, overlay, present
//
// Every constructor leaves `ok` false (and `error` set) when it cannot build
// its scene; benchmarks then skip with that message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "keyframe_mesh/keyframe.h"
#include "platform/host/window.h"
#include "platform/util/d3dx8.h"

struct BenchDevice {
  // A 5-6-5 back buffer with 16-bit depth, or X8R8G8B8 with D24X8.
  BenchDevice(int width, int height, int threads, bool colour32 = false);
  // Clear, an empty scene and the present: the floor under every frame.
  void EmptyFrame();
  // The overlay as the programs draw it: two lines of text.
  void Overlay(const char* first, const char* second);

  int width, height;
  std::unique_ptr<host::Window> window;
  Ref<Direct3DDevice8> device;
  Ref<D3DX8> d3dx;
  Ref<StdFont> font;
  Ref<IFont> fontView;
  Ref<D3DXFont> overlay;
  bool ok = false;
  std::string error;
};

// The plain paths (Gouraud, textured, lit by one directional light), then
// the full pipeline: alpha blending, alpha testing, specular, eight lights,
// and the Gouraud fill on a 32-bit back buffer (BenchDevice's colour32).
enum class FillMode { kGouraud, kTextured, kLit, kBlended, kAlphaTested, kSpecular, kEightLights, kColour32 };

// Two triangles over the whole back buffer, in the chosen shading.
class FullScreenQuad {
 public:
  FullScreenQuad(BenchDevice& d, FillMode mode);
  HRESULT Draw();

 private:
  BenchDevice& d_;
  FillMode mode_;
  Ref<Direct3DVertexBuffer8> vertices_;
  Ref<Direct3DIndexBuffer8> indices_;
  Ref<Direct3DTexture8> texture_;
  UINT stride_ = 0;
  DWORD fvf_ = 0;
};

// `count` small Gouraud triangles scattered over the screen, in one draw:
// right triangles with sides of `size` pixels along the axes, or (textured
// and lit) turned at random, with sides of 2-4 pixels (2-8 pixels' area),
// bilinear over a noise texture, lit by one directional light.
class Confetti {
 public:
  Confetti(BenchDevice& d, int count, float size, bool texturedLit = false);
  HRESULT Draw();

 private:
  BenchDevice& d_;
  int count_;
  bool texturedLit_;
  Ref<Direct3DVertexBuffer8> vertices_;
  Ref<Direct3DIndexBuffer8> indices_;
  Ref<Direct3DTexture8> texture_;
};

// A keyframe_mesh model (four poses) with its camera, light and materials,
// the camera's aspect fitted to the back buffer.
class KeyframeScene {
 public:
  KeyframeScene(BenchDevice& d, const std::string& dataDir);
  uint32_t VertexCount() const { return uint32_t(working_.Vertices.size()); }
  // The per-frame vertex work alone: blend, upload and draw with the model
  // behind the camera, so every vertex is transformed and lit and every
  // triangle is dropped before it reaches the raster.
  void VertexWork(int32_t elapsed);
  // A whole frame as keyframe_mesh draws it, overlay and present included.
  void Frame(int32_t elapsed);

  bool ok = false;
  std::string error;

 private:
  void Blend(int32_t elapsed);
  void DrawModel();

  BenchDevice& d_;
  std::vector<KeyFrame> frames_;
  std::vector<int> usable_;
  KeyFrame working_;
  D3DMATRIX world_{}, hidden_{};
};
