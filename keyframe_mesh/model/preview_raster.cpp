/*
 * Fills triangles by testing each pixel in their bounding box against the three edges. Fill finds
 * the covered pixels and their corner weights; Shade then does the depth test, interpolates and
 * writes the colour. Coordinates are local to the panel and depth_ is indexed by them, while left_
 * and top_ are added only when the picture is written.
 */
#include "keyframe_mesh/model/preview_raster.h"

#include <algorithm>
#include <cmath>

namespace {

// Twice the signed area of a, b and the point: zero on the line through a and b, with the sign
// telling the side.
float EdgeFunction(const ScreenVertex& a, const ScreenVertex& b, float x, float y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Bilinear, wrapping, texel centres at half-integers; channels 0..1.
void SampleTexture(const RgbImage& t, float u, float v, float out[3]) {
  // The half-texel shift makes the fraction a blend weight: u = 0.5 on a width of 4 gives 1.5, an
  // equal mix of texels 1 and 2.
  const float fx = u * t.width - 0.5f, fy = v * t.height - 0.5f;
  const float x0 = std::floor(fx), y0 = std::floor(fy);
  const float ax = fx - x0, ay = fy - y0;
  // The remainder of a negative number is negative in C++, so n is added: -1 with n = 4 gives -1 +
  // 4 = 3.
  const auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
  const int xs[2] = {wrap(static_cast<int>(x0), t.width), wrap(static_cast<int>(x0) + 1, t.width)};
  const int ys[2] = {wrap(static_cast<int>(y0), t.height), wrap(static_cast<int>(y0) + 1, t.height)};
  out[0] = out[1] = out[2] = 0;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const float w = (i ? ax : 1 - ax) * (j ? ay : 1 - ay) / 255.0f;
      const Rgb& p = t.At(xs[i], ys[j]);
      out[0] += w * p.r, out[1] += w * p.g, out[2] += w * p.b;
    }
  }
}

uint8_t ToByte(float c) { return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// The depth buffer starts at 1, the far plane, so anything beyond it is rejected. The picture is
// borrowed and must outlive the panel.
PreviewPanel::PreviewPanel(RgbImage* picture, int left, int top, int width, int height)
    : picture_(picture),
      left_(left),
      top_(top),
      width_(width),
      height_(height),
      depth_(static_cast<size_t>(width) * height, 1.0f) {}

void PreviewPanel::Fill(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const RgbImage* texture) {
  // With y down, a clockwise triangle has a positive area here.
  const float area = EdgeFunction(a, b, c.x, c.y);
  // Drops back faces and triangles with no area, which would divide by zero below; the negated
  // form catches NaN too.
  if (!(area > 0)) return;
  const int x0 = std::max(0, static_cast<int>(std::ceil(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(width_ - 1, static_cast<int>(std::floor(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, static_cast<int>(std::ceil(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(height_ - 1, static_cast<int>(std::floor(std::max({a.y, b.y, c.y}))));
  const ScreenVertex* v[3] = {&a, &b, &c};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x), py = static_cast<float>(y);
      // Each corner's weight comes from the edge opposite it, and the three add up to 1. For
      // (0,0), (4,0), (0,4) the area is 16, and the pixel (1,1) gets 8/16, 4/16 and 4/16.
      const float w[3] = {EdgeFunction(b, c, px, py) / area, EdgeFunction(c, a, px, py) / area,
                          EdgeFunction(a, b, px, py) / area};
      // Zero is kept, so a pixel exactly on a shared edge is covered by both triangles and leaves
      // no gap.
      if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
      Shade(x, y, w, v, texture);
    }
  }
}

void PreviewPanel::Shade(int x, int y, const float w[3], const ScreenVertex* v[3], const RgbImage* texture) {
  const float depth = w[0] * v[0]->depth + w[1] * v[1]->depth + w[2] * v[2]->depth;
  float& stored = depth_[static_cast<size_t>(y) * width_ + x];
  // At equal depth the later triangle wins.
  if (depth < 0 || depth > stored) return;
  stored = depth;
  // Perspective-correct weights: each screen weight divided by its vertex's w.
  float p[3], sum = 0;
  // Weights of 0.5 and 0.5 with invW 1 and 1/3 become 0.5 and 0.167, or 0.75 and 0.25 once divided
  // by their sum, favouring the nearer corner.
  for (int k = 0; k < 3; ++k) sum += p[k] = w[k] * v[k]->invW;
  for (float& k : p) k /= sum;
  float colour[3] = {0, 0, 0}, u = 0, t = 0;
  for (int k = 0; k < 3; ++k) {
    colour[0] += p[k] * v[k]->r, colour[1] += p[k] * v[k]->g, colour[2] += p[k] * v[k]->b;
    u += p[k] * v[k]->u, t += p[k] * v[k]->v;
  }
  if (texture) {
    float texel[3];
    SampleTexture(*texture, u, t, texel);
    for (int k = 0; k < 3; ++k) colour[k] *= texel[k];
  }
  picture_->At(left_ + x, top_ + y) = {ToByte(colour[0]), ToByte(colour[1]), ToByte(colour[2])};
}
