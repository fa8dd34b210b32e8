// cube_tween: a coloured cube morphs into a pinched shape and back while the
// scene turns about the vertical axis.
#pragma once

#include "tween/tween_frame.h"
#include "tween/tween_vertex.h"

class CubeTween : public TweenFrame<TweenVertex> {
 public:
  using TweenFrame::TweenFrame;

 protected:
  void BuildShapes() override {
    FillCubeSource(WorkingVertices);
    FillCubeSource(SourceVertices);
    FillCubeTarget(TargetVertices);
  }
  TweenVertex Interpolate(const TweenVertex& source, const TweenVertex& target, float t) const override {
    return InterpolateVertex(source, target, t);
  }
};
