// The frame of the two cube tween programs: eight working vertices rebuilt
// every frame from a source and a target shape by the ping-pong tween
// factor, written to a vertex buffer and drawn as the cube's 12 triangles.
//
// A program supplies its vertex record (whose first 28 bytes are the
// TweenVertex layout), the two shapes and the interpolation; the rest (the
// buffers, the clocks, the draw step and the "Tween Value:" line) is here.
#pragma once

#include <cstring>

#include "frame/demo_frame.h"
#include "frame/overlay_text.h"
#include "tween/cube_shapes.h"
#include "tween/ping_pong.h"

template <class Vertex>
class TweenFrame : public DemoFrame, public TweenState {
 public:
  using DemoFrame::DemoFrame;

  Vertex WorkingVertices[kCubeVertexCount];
  Vertex SourceVertices[kCubeVertexCount];
  Vertex TargetVertices[kCubeVertexCount];
  uint16_t CubeIndices[kCubeIndexCount];
  Ref<Direct3DVertexBuffer8> VertexBuffer;
  Ref<Direct3DIndexBuffer8> IndexBuffer;

 protected:
  static constexpr UINT kVertexBytes = sizeof(Vertex) * kCubeVertexCount;
  static constexpr UINT kIndexBytes = sizeof(uint16_t) * kCubeIndexCount;

  // Fills the working, then the source, then the target vertices.
  virtual void BuildShapes() = 0;
  virtual Vertex Interpolate(const Vertex& source, const Vertex& target, float t) const = 0;

  void StartAnimation() override {
    LastTweenTick = GetTickCount();
    DemoFrame::StartAnimation();
  }

  bool InitGeometry() override {
    BuildShapes();
    if (FAILED(Device->CreateVertexBuffer(kVertexBytes, 0, kTweenVertexFormat, D3DPOOL_DEFAULT, &VertexBuffer)) ||
        !VertexBuffer)
      return false;
    D3DVertexBuffer8SetData(VertexBuffer.get(), 0, kVertexBytes, 0, WorkingVertices);
    std::memcpy(CubeIndices, kCubeIndices, sizeof CubeIndices);
    if (FAILED(Device->CreateIndexBuffer(kIndexBytes, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &IndexBuffer)) ||
        !IndexBuffer)
      return false;
    D3DIndexBuffer8SetData(IndexBuffer.get(), 0, kIndexBytes, 0, CubeIndices);
    return true;
  }

  void UpdateAnimation() override {
    AdvanceTween(this);
    for (int i = 0; i < kCubeVertexCount; ++i)
      WorkingVertices[i] = Interpolate(SourceVertices[i], TargetVertices[i], TweenValue);
    D3DVertexBuffer8SetData(VertexBuffer.get(), 0, kVertexBytes, 0, WorkingVertices);
  }

  void DrawGeometry() override {
    Device->SetStreamSource(0, VertexBuffer.get(), sizeof(Vertex));
    Device->SetIndices(IndexBuffer.get(), 0);
    Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, kCubeVertexCount, 0, kCubeTriangleCount);
  }

  void KeepAnimation(AnimationRecord& record) override {
    DemoFrame::KeepAnimation(record);
    record.Keep(TweenValue);
    record.Keep(TweenRising);
    record.Keep(LastTweenTick);
  }

  void DrawStatusLine() override {
    char text[48];
    FormatTweenValue(text, sizeof text, TweenValue);
    DrawOverlayLine(text, 21, 41, 200);
  }
};
