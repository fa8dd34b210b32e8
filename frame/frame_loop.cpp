// One iteration of the frame loop, Render and the overlay.
#include <cstdio>
#include <string>

#include "frame/demo_frame.h"
#include "frame/overlay_text.h"
#include "platform/host/system.h"
#include "platform/util/printable.h"

void DemoFrame::RunIteration() {
  TakeKeys();
  UpdateWorld();
  UpdateAnimation();
  RecordPlayback();
  Render();
  WriteFrame();
  SampleFramesPerSecond();
  FrameCount = FrameCount + 1;
  PumpMessages();
}

void DemoFrame::UpdateWorld() {
  // Tick differences wrap in two's complement, so the rotation goes on
  // smoothly when the counter passes the end of the signed range.
  const int32_t now = GetTickCount();
  const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(LastTick));
  RotationAngle = static_cast<float>(static_cast<double>(RotationAngle) + static_cast<double>(elapsed) / 1000.0 * 90.0);
  LastTick = GetTickCount();
  if (RotationAngle >= 360.0f) RotationAngle -= 360.0f;

  D3DXMatrixIdentity(&WorldMatrix);
  D3DXMatrixIdentity(&RotationMatrix);
  const double radians = static_cast<double>(3.1415927f) / static_cast<double>(180.0f) * RotationAngle;
  D3DXMatrixRotationY(&RotationMatrix, static_cast<float>(radians));
  D3DXMatrixMultiply(&WorldMatrix, &WorldMatrix, &RotationMatrix);
  Device->SetTransform(D3DTS_WORLD, WorldMatrix);
}

// Frames per second of the wall clock: pausing or slowing the animation does
// not change how fast frames are drawn.
void DemoFrame::SampleFramesPerSecond() {
  const int32_t now = host::WallTick();
  if (static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(LastFpsTick)) >= 1000) {
    // More frames than the 16-bit value holds show as its largest value.
    FramesPerSecond = static_cast<int16_t>(FrameCount > INT16_MAX ? INT16_MAX : FrameCount);
    FrameCount = 0;
    LastFpsTick = host::WallTick();
  }
}

void DemoFrame::PumpMessages() {
  ReadInput();
  ++iterations_;
  if (options_.frames >= 0 && iterations_ >= options_.frames) Click();
  host::AdvanceClock();
}

void DemoFrame::Render() {
  Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  Device->BeginScene();
  if (wireframe_) Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  DrawGeometry();
  if (wireframe_) Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  DrawFramesPerSecond();
  DrawStatusLine();
  DrawControls();
  Device->EndScene();
  Device->Present(nullptr, nullptr, nullptr, nullptr);
}

void DemoFrame::DrawOverlayLine(const char* text, int32_t top, int32_t bottom, int32_t right) {
  TextRect.Top = top;
  TextRect.Bottom = bottom;
  TextRect.Right = right;
  D3DXObject->DrawText(OverlayFont.get(), kOverlayColour, text, &TextRect, DT_TOP | DT_LEFT);
}

void DemoFrame::DrawFramesPerSecond() {
  char text[16];
  FormatFramesPerSecond(text, sizeof text, FramesPerSecond);
  DrawOverlayLine(text, 0, 20, 75);
}

// An animated picture stops at its first failure (it is one file). PNG
// frames are each tried; failures are counted and the first reason kept for
// the end of the run. The path reuses one string, so no frame allocates it.
void DemoFrame::WriteFrame() {
  if (animation_) {
    if (frameWriteFailed_) return;
    std::string error;
    if (!animation_->AddFrame(window_->Surface(), window_->SurfaceWidth(), window_->SurfaceHeight(), host::WallTick(),
                              &error)) {
      ReportAnimationError(error);
      frameWriteFailed_ = true;
    }
    return;
  }
  if (options_.outDir.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05lld.png", static_cast<long long>(iterations_));
  framePath_.assign(options_.outDir);
  framePath_.append(name);
  if (!host::WritePng(framePath_.c_str(), window_->Surface(), window_->SurfaceWidth(), window_->SurfaceHeight(),
                      &frameError_)) {
    if (framesNotWritten_ == 0) firstFrameError_ = frameError_;
    ++framesNotWritten_;
  }
}
