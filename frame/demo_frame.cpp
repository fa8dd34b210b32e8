// Start-up and shutdown of the demo frame.
#include "frame/demo_frame.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>

#include "platform/host/system.h"
#include "platform/util/printable.h"

namespace {

// Takes a program from its options to a running loop and back down again, and turns the outcome
// into an exit status. Load calls Start, which picks the clock, opens the outputs and the window,
// and then has Initialise build the device, camera, overlay font and geometry. The host's loop
// then calls Iterate until Running is False, and Finish closes the outputs and prints the totals.
// Failures share one path: the step stores its text in failureText_, points failure_ at it and
// returns false, and Load prints it and shuts down.
constexpr float kPi = 3.1415927f;

}  // namespace

DemoFrame::DemoFrame(const RunOptions& options) : options_(options) {}

DemoFrame::~DemoFrame() = default;

// Only running out of memory is caught during start-up; other exceptions pass through to the
// caller. After a failed start Shutdown still runs, so it has to cope with a window or device that
// was never made.
int DemoFrame::Load() {
  bool started = false;
  try {
    started = Start();
  } catch (const std::bad_alloc&) {
    failureText_ = "cannot start: out of memory";
    failure_ = failureText_.c_str();
  }
  if (!started) {
    std::fprintf(stderr, "%s: %s\n", options_.program.c_str(), Printable(failure_).c_str());
    Shutdown();
    return 1;
  }
  loopBegin_ = std::chrono::steady_clock::now();
  host::RunLoop(this);
  return exitStatus_;
}

// Running is read after the iteration, so a click handled inside it still lets that iteration
// complete before the loop ends.
bool DemoFrame::Iterate() {
  RunIteration();
  return Running != False;
}

// Reports the totals here and not in Load, because in the browser the host's loop does not return
// to Load.
void DemoFrame::Finish() {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loopBegin_).count();
  // The checksum reads the window's surface, so it is taken before Shutdown closes the window.
  const uint32_t crc = options_.printCrc && window_
                           ? host::RgbCrc32(window_->Surface(), window_->SurfaceWidth(), window_->SurfaceHeight())
                           : 0;
  // Called ahead of Shutdown, which would also end the animation but drops the result that the
  // exit status needs.
  const bool written = FinishOutput();
  Shutdown();
  exitStatus_ = written ? 0 : 1;
  const long long frames = static_cast<long long>(iterations_);
  if (options_.frames >= 0)
    std::printf("frames=%lld seconds=%.3f fps=%.1f\n", frames, seconds,
                seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
  if (options_.printCrc) std::printf("frames=%lld crc=%08X\n", frames, static_cast<unsigned>(crc));
  std::fflush(stdout);
  // Lost frames make the run fail even when the animation itself was written whole.
  if (framesNotWritten_ > 0) {
    std::fprintf(stderr, "%s: %lld of %lld frames were not written; the first: %s\n", options_.program.c_str(),
                 static_cast<long long>(framesNotWritten_), frames, Printable(firstFrameError_).c_str());
    exitStatus_ = 1;
  }
}

bool DemoFrame::Start() {
  // A bad thread setting only warns; start-up goes on.
  if (const std::string problem = ThreadsVariableProblem(); !problem.empty())
    std::fprintf(stderr, "%s: warning: %s\n", options_.program.c_str(), Printable(problem).c_str());
  if (options_.stepped) {
    host::UseSteppedClock(options_.startTick, options_.step);
  } else if (options_.startTick != 0) {
    host::UseRealClockFrom(options_.startTick);
  } else {
    host::UseRealClock();
  }
  StartControls();
  if (!StartOutput()) return false;
  if (!options_.headless && !BeforeShow()) return Fail("start-up message box could not be shown");

  host::WindowConfig config;
  config.title = kWindowCaption;
  config.headless = options_.headless;
  config.fullScreen = !options_.windowed;
  std::string error;
  window_ = host::CreateWindow(config, &error);
  // A surface that cannot be allocated drops the window, so both failures leave through the check
  // below with their own reason.
  if (window_ && !window_->PrepareSurface(config.width, config.height)) {
    window_.reset();
    error = "out of memory for its frames";
  }
  if (!window_) {
    failureText_ = "cannot open a window: " + error;
    failure_ = failureText_.c_str();
    return false;
  }
  window_->Show();
  Running = Initialise();
  return Running != False;
}

// Returns False so that callers can fail and return in one statement. failure_ points into
// failureText_, so it must be set again after each change to the text, which may move the
// characters.
Boolean DemoFrame::Fail(const char* reason) {
  failureText_ = std::string("cannot start: ") + reason;
  if (D3DXObject && !D3DXObject->LastError().empty()) failureText_ += " (" + D3DXObject->LastError() + ")";
  failure_ = failureText_.c_str();
  return False;
}

Boolean DemoFrame::Initialise() {
  RootObject = CreateDirectX8();
  if (!RootObject) return Fail("no graphics root object");
  Direct3DObject = RootObject->Direct3DCreate();
  if (!Direct3DObject) return Fail("no Direct3D object");
  D3DXObject = CreateD3DX8();
  if (!D3DXObject) return Fail("no utility object");

  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = 640;
  params.BackBufferHeight = 480;
  params.BackBufferFormat = D3DFMT_R5G6B5;
  params.BackBufferCount = 1;
  params.MultiSampleType = 0;
  params.SwapEffect = D3DSWAPEFFECT_FLIP;
  params.hDeviceWindow = window_->Handle();
  params.Windowed = 0;
  // The depth buffer is requested only if the device supports the 16-bit format; otherwise the
  // zeroed fields leave it off and creation goes ahead without one.
  if (Direct3DObject->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                        D3DFMT_D16) == D3D_OK) {
    params.AutoDepthStencilFormat = D3DFMT_D16;
    params.EnableAutoDepthStencil = 1;
  }
  if (FAILED(Direct3DObject->CreateDevice(0, D3DDEVTYPE_HAL, window_->Handle(), D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                          &params, &Device)) ||
      !Device)
    return Fail("device creation failed");

  if (FAILED(SetDeviceState())) return Fail("device state could not be set");

  D3DXMatrixIdentity(&WorldMatrix);
  if (FAILED(Device->SetTransform(D3DTS_WORLD, WorldMatrix))) return Fail("world transform");

  const CameraSettings camera = Camera();
  D3DXMatrixLookAtLH(&ViewMatrix, &camera.eye, &camera.lookAt, &camera.up);
  if (FAILED(Device->SetTransform(D3DTS_VIEW, ViewMatrix))) return Fail("view transform");
  D3DXMatrixPerspectiveFovLH(&ProjectionMatrix, kPi / 4.0f, 1.0f, 0.1f, camera.farPlane);
  if (FAILED(Device->SetTransform(D3DTS_PROJECTION, ProjectionMatrix))) return Fail("projection transform");

  if (!SystemFont) SystemFont = MakeRef<StdFont>();
  SystemFont->Name = "Verdana";
  SystemFont->Size = 12;
  FontInterface = SystemFont->QueryIFont();
  const HFONT handle = FontInterface ? FontInterface->hFont() : nullptr;
  if (!handle) return Fail("no font found for \"Verdana\" (is fontconfig set up with any font?)");
  if (FAILED(D3DXObject->CreateFont(Device.get(), handle, &OverlayFont)) || !OverlayFont)
    return Fail("overlay font could not be created");

  StartAnimation();
  if (!InitGeometry()) return Fail("geometry could not be built");
  return True;
}

// Stops at the first failing call and returns its code. The vertex format is position 12 bytes,
// diffuse 4, specular 4 and one texture coordinate pair 8, 28 in all.
HRESULT DemoFrame::SetDeviceState() {
  HRESULT hr = Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  if (SUCCEEDED(hr)) hr = Device->SetRenderState(D3DRS_LIGHTING, 0);
  if (SUCCEEDED(hr)) hr = Device->SetRenderState(D3DRS_ZENABLE, 1);
  return hr;
}

// The eye is about 10.3 units from the origin (the root of 25 + 81), well inside the far plane at
// 100.
CameraSettings DemoFrame::Camera() const {
  return {MakeVector(0, 5, 9), MakeVector(0, 0, 0), MakeVector(0, 1, 0), 100.0f};
}

// Sets the starting tick after the device and font are ready, so their set-up time is not counted
// as elapsed.
void DemoFrame::StartAnimation() { LastTick = GetTickCount(); }

// The frames' destination: a folder of PNG files or one animated picture.
bool DemoFrame::StartOutput() {
  if (!options_.outAnimation.empty()) {
    std::string error;
    animation_ = host::OpenAnimationWriter(options_.outAnimation, &error);
    if (!animation_) {
      failureText_ = error;
      failure_ = failureText_.c_str();
      return false;
    }
  }
  if (!options_.outDir.empty()) {
    std::error_code ec;
    // A folder that already exists is no error, and the error code form turns a failure into a
    // message instead of an exception.
    std::filesystem::create_directories(options_.outDir, ec);
    if (ec) {
      failureText_ = "cannot create " + options_.outDir + ": " + ec.message();
      failure_ = failureText_.c_str();
      return false;
    }
  }
  return true;
}

// Ends the animated picture at the clock's reading after the last frame.
// False when it could not be written whole.
bool DemoFrame::FinishOutput() {
  if (!animation_) return true;
  std::string error;
  // After a failed frame write the animation is not finished, yet the result is still false.
  bool written = !frameWriteFailed_;
  if (written && !animation_->Finish(host::WallTick(), &error)) {
    ReportAnimationError(error);
    written = false;
  }
  // With the writer gone, a second call returns true at once, which lets Shutdown follow Finish
  // without ending the file twice.
  animation_.reset();
  return written;
}

void DemoFrame::ReportAnimationError(const std::string& reason) const {
  std::fprintf(stderr, "%s: cannot write %s: %s\n", options_.program.c_str(), Printable(options_.outAnimation).c_str(),
               Printable(reason).c_str());
}

void DemoFrame::Shutdown() {
  // Ends the animation for callers that drive the loop themselves. With no iterations run, as
  // after a failed start, the writer is dropped unfinished.
  if (animation_ && iterations_ > 0) FinishOutput();
  animation_.reset();
  // The device goes before the objects it was created from, and the window it presents to closes
  // last.
  Device.reset();
  Direct3DObject.reset();
  RootObject.reset();
  if (window_) window_->Close();
}
