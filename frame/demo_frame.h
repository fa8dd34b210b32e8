// The demo frame: the window object every program is built on.
//
// A program derives its `frmMain` from DemoFrame (or from TweenFrame, which
// adds the tween state), fills in the hooks, and its main() is
//   RunOptions options;
//   if (int status = ParseOptions(argc, argv, "cube_tween", {}, &options); status >= 0) return status;
//   frmMain form(options);
//   return form.Load();
// Load is the whole life of the program: it shows the window, runs Initialise
// (device, camera, overlay font, animation, geometry), loops until a click,
// and shuts down. It returns the process exit status.
//
// Hooks, in the order the frame calls them:
//   BeforeShow        before the window is shown (a start-up message box)
//   SetDeviceState    in Initialise, once the device exists: render and texture-stage states
//   Camera            in Initialise, for the view and projection: eye, target and far plane
//   StartAnimation    in Initialise, after the overlay font: the program's clocks and what
//                     it animates (keyframe_mesh loads its key frames here)
//   InitGeometry      in Initialise, last: buffers, meshes, lights; false fails start-up
//   UpdateWorld       per iteration: the world transform
//   UpdateAnimation   per iteration: the program's update
//   DrawGeometry      in Render, right after BeginScene
//   DrawStatusLine    in Render, the second overlay line
//   KeepAnimation     saves or restores the fields the picture is drawn from
//                     (stepping back while paused restores them exactly)
//
// The learning controls are the frame's, so every program has them: Space
// pauses the programs' clock, Right and Left step it by one frame step
// while paused (going back restores a frame shown before), Up and Down
// double or halve its speed (1/16 to 4), W draws the geometry as wireframe,
// H lists the keys. The window's keys and --keys arrive through PressKey.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "frame/playback_history.h"
#include "frame/run_options.h"
#include "platform/device/d3d8.h"
#include "platform/host/animation_writer.h"
#include "platform/host/clock.h"
#include "platform/host/fixed_queue.h"
#include "platform/host/keys.h"
#include "platform/host/loop.h"
#include "platform/host/window.h"
#include "platform/util/d3dx8.h"
#include "platform/util/font.h"

// Booleans of the window object are 16-bit: true is all bits set.
using Boolean = int16_t;
constexpr Boolean True = -1;
constexpr Boolean False = 0;

inline D3DVECTOR MakeVector(const float& x, const float& y, const float& z) { return {x, y, z}; }
inline D3DVECTOR2 MakeVector2(const float& u, const float& v) { return {u, v}; }

constexpr D3DCOLOR kOverlayColour = 0xFFFFCC00;
// The corner every overlay line is drawn (and clipped) in: the frames per
// second and the program's status line. Its pixels depend on the machine's
// font, so the scene's goldens leave it out.
constexpr RECT kOverlayArea{0, 0, 200, 41};
// The same corner grown by the learning controls' lines under those two: a
// third for "Paused" or the speed, and the six lines of the key list.
constexpr RECT kControlsOverlayArea{0, 0, 320, 190};
constexpr const char* kWindowCaption = "Meshcraft: Lesson 01";

struct CameraSettings {
  D3DVECTOR eye, lookAt, up;
  float farPlane;
};

class DemoFrame : private host::LoopBody {
 public:
  explicit DemoFrame(const RunOptions& options);
  virtual ~DemoFrame();
  DemoFrame(const DemoFrame&) = delete;
  DemoFrame& operator=(const DemoFrame&) = delete;

  int Load();
  Boolean Initialise();
  void Render();
  void Click() { Running = False; }

  // Start-up and one loop iteration, for callers that drive the loop
  // themselves (tests, benchmarks). Load does Start, RunIteration while
  // Running (through the host's loop: in the browser one per animation
  // frame, and Load does not return), then Shutdown.
  bool Start();
  void RunIteration();
  void Shutdown();
  const char* FailureReason() const { return failure_; }
  // Frames that --out could not write so far, and why the first one failed.
  int64_t FramesNotWritten() const { return framesNotWritten_; }
  const std::string& FirstFrameError() const { return firstFrameError_; }
  host::Window* Window() const { return window_.get(); }

  // Applies one key of the learning controls now (others do nothing). A loop
  // iteration first takes its --keys entry, then the keys pressed in the
  // window, up to the first step.
  void PressKey(host::Key key);
  bool Wireframe() const { return wireframe_; }
  bool HelpShown() const { return help_; }

  // Members of the frame, as the programs know them.
  Ref<DirectX8> RootObject;
  Ref<Direct3D8> Direct3DObject;
  Ref<Direct3DDevice8> Device;
  Ref<D3DX8> D3DXObject;
  Boolean Running = False;
  Ref<D3DXFont> OverlayFont;
  Ref<IFont> FontInterface;
  RECT TextRect{0, 0, 0, 0};
  Ref<StdFont> SystemFont;
  D3DMATRIX WorldMatrix{};
  D3DMATRIX ViewMatrix{};
  D3DMATRIX ProjectionMatrix{};
  int32_t LastFpsTick = 0;
  int32_t FrameCount = 0;
  int16_t FramesPerSecond = 0;
  int32_t LastTick = 0;
  float RotationAngle = 0;  // a local of the loop, kept here so tests can read it
  // The loop's matrix by the programs' name: the turn about Y, and in
  // keyframe_mesh then also the model's scaling (UpdateWorld).
  D3DMATRIX RotationMatrix{};

 protected:
  virtual bool BeforeShow() { return true; }
  virtual HRESULT SetDeviceState();
  virtual CameraSettings Camera() const;
  virtual void StartAnimation();
  virtual bool InitGeometry() = 0;
  virtual void UpdateWorld();
  virtual void UpdateAnimation() = 0;
  virtual void DrawGeometry() = 0;
  virtual void DrawStatusLine() = 0;
  virtual void KeepAnimation(AnimationRecord& record);

  // Draws one overlay line at `top`..`bottom`, `right` wide, in the overlay colour.
  void DrawOverlayLine(const char* text, int32_t top, int32_t bottom, int32_t right);
  // Records why start-up failed and takes the failure exit.
  Boolean Fail(const char* reason);

  const RunOptions options_;

 private:
  bool Iterate() override;
  void Finish() override;
  void DrawFramesPerSecond();
  void SampleFramesPerSecond();
  void PumpMessages();
  void WriteFrame();
  bool StartOutput();
  bool FinishOutput();
  // "PROGRAM: cannot write FILE: reason", once for the run.
  void ReportAnimationError(const std::string& reason) const;

  // The learning controls (learning_controls.cpp).
  void StartControls();
  void ReadInput();
  void TakeKeys();
  void StepBack();
  void RecordPlayback();
  void DrawControls();
  int32_t FrameStep() const;

  std::unique_ptr<host::Window> window_;
  const char* failure_ = nullptr;
  std::string failureText_;
  int64_t iterations_ = 0;
  std::chrono::steady_clock::time_point loopBegin_;
  int exitStatus_ = 0;  // set by Finish
  bool frameWriteFailed_ = false;
  std::unique_ptr<host::AnimationWriter> animation_;
  PlaybackHistory history_;
  host::FixedQueue<host::Key, 32> pressed_;  // read from the window, not yet applied
  bool wireframe_ = false;
  bool help_ = false;
  std::string framePath_, frameError_, firstFrameError_;
  int64_t framesNotWritten_ = 0;
};
