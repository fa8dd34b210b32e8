// keyframe_mesh: four poses of a model loaded from .x files, blended into a
// working mesh every frame as a looping 2.5-second animation and drawn lit
// and textured, subset by subset.
#pragma once

#include <string>
#include <vector>

#include "frame/demo_frame.h"
#include "keyframe_mesh/keyframe.h"
#include "keyframe_mesh/keyframe_blend.h"

class KeyframeMesh : public DemoFrame {
 public:
  using DemoFrame::DemoFrame;

  int32_t AnimationLength = 0;
  int16_t KeyFrameCount = 0;
  int32_t AnimationStartTick = 0;
  std::vector<KeyFrame> KeyFrames;
  KeyFrame WorkingFrame;
  D3DLIGHT8 SceneLight{};

  void UpdateKeyFrames();
  // The keyframes the blend uses, in time order; fewer than two hold the model still.
  const std::vector<int>& UsableKeyFrames() const { return usable_; }

 protected:
  bool BeforeShow() override;
  HRESULT SetDeviceState() override;
  CameraSettings Camera() const override;
  void StartAnimation() override;
  bool InitGeometry() override;
  void UpdateWorld() override;
  void UpdateAnimation() override { UpdateKeyFrames(); }
  void DrawGeometry() override;
  void DrawStatusLine() override;
  void KeepAnimation(AnimationRecord& record) override {
    DemoFrame::KeepAnimation(record);
    record.Keep(AnimationStartTick);
  }

 private:
  void ChooseUsableKeyFrames(const std::vector<std::string>& files);
  void Warn(const std::string& file, const std::string& why) const;

  std::vector<int> usable_;
  uint32_t workingVertexCount_ = 0;
};
