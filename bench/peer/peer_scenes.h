// The scenes of the peer benchmark: each renders one frame at a time on our
// device (the program's own iteration) or on the GL peer (llvmpipe through
// the reference renderer), doing the same work per frame on both sides:
// the CPU update (rotation, tween, keyframe blend), sending the vertices,
// the draws, and reading the frame back as 32-bit XRGB. Only ours draws the
// two overlay text lines.
//
//   std::unique_ptr<PeerScene> scene = MakeKeyframeScene(&gl, "/data/model");
//   if (!scene->Start(&error)) ...;
//   scene->OursFrame(); scene->PeerFrame();
#pragma once

#include <memory>
#include <string>

#include "reference/gl_reference.h"

class PeerScene {
 public:
  virtual ~PeerScene() = default;
  // False, with the reason, when the scene cannot run (a missing model).
  virtual bool Start(std::string* error) = 0;
  virtual void OursFrame() = 0;
  virtual void PeerFrame() = 0;
  // What the scene draws, for the table (e.g. "3035 vertices"); known after Start.
  virtual std::string Detail() const { return ""; }
  // Our side's device, whose thread count the benchmark changes between slices.
  virtual Direct3DDevice8* OursDevice() = 0;
};

// Clear and present only; the peer clears, reads back and converts.
std::unique_ptr<PeerScene> MakeEmptyScene(GlReference* gl);
std::unique_ptr<PeerScene> MakeCubeTweenScene(GlReference* gl);
std::unique_ptr<PeerScene> MakeBlendTweenScene(GlReference* gl);
// keyframe_mesh with the model in `dataDir`.
std::unique_ptr<PeerScene> MakeKeyframeScene(GlReference* gl, const std::string& dataDir);
