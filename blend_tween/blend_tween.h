// blend_tween: the cube grows into a spike and back while its colours blend.
#pragma once

#include "blend_tween/blend_vertex.h"
#include "tween/tween_frame.h"

class BlendTween : public TweenFrame<BlendVertex> {
 public:
  using TweenFrame::TweenFrame;

 protected:
  void BuildShapes() override {
    FillSpikeSource(WorkingVertices);
    FillSpikeSource(SourceVertices);
    FillSpikeTarget(TargetVertices);
  }
  BlendVertex Interpolate(const BlendVertex& source, const BlendVertex& target, float t) const override {
    return InterpolateBlendVertex(source, target, t);
  }
};
