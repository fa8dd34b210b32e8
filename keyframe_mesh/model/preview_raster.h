// The preview's triangle fill: one panel of a picture with its own depth
// buffer; clockwise triangles only (as they land on screen), lit colour
// times an optional texture, interpolated perspective-correctly.
//
//   PreviewPanel panel(&picture, 0, 0, 320, 240);
//   panel.Fill(a, b, c, &texture);   // texture may be null
#pragma once

#include <vector>

#include "keyframe_mesh/model/rgb_image.h"

// A vertex on screen: pixel position, depth 0 (near) to 1 (far), 1/w, and
// the lit colour (0..1 per channel) and texture coordinates it carries.
struct ScreenVertex {
  float x = 0, y = 0, depth = 0, invW = 1;
  float r = 0, g = 0, b = 0;
  float u = 0, v = 0;
};

class PreviewPanel {
 public:
  PreviewPanel(RgbImage* picture, int left, int top, int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  void Fill(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const RgbImage* texture);

 private:
  void Shade(int x, int y, const float weights[3], const ScreenVertex* v[3], const RgbImage* texture);

  RgbImage* picture_;
  int left_, top_, width_, height_;
  std::vector<float> depth_;
};
