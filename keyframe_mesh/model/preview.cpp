/*
 * Draws each pose twice into one picture, once per row of views. Every face corner is lit in world
 * space and projected to panel pixels, then the triangle goes to a PreviewPanel, which handles
 * hidden surfaces and texturing. Matrices multiply row vectors, so a product reads left to right:
 * world, view, projection.
 */
#include "keyframe_mesh/model/preview.h"

#include <algorithm>
#include <cmath>

#include "keyframe_mesh/model/preview_raster.h"

namespace {

// Row-vector convention, as the program's maths: p' = p · M.
struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = 0;
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  return r;
}

void Transform(const Mat4& m, Vec3 p, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}

// The view axes form the columns, and the last row moves the eye to the origin. `up` must not be
// parallel to the line of sight, or the cross product for x vanishes.
Mat4 LookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
  const Vec3 z = Normalized(at - eye), x = Normalized(Cross(up, z)), y = Cross(z, x);
  Mat4 r;
  const Vec3 axes[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    r.m[0][c] = axes[c].x, r.m[1][c] = axes[c].y, r.m[2][c] = axes[c].z;
    r.m[3][c] = -Dot(axes[c], eye);
  }
  return r;
}

// Puts the view-space z into w, so the later division shrinks distant points. After that division,
// z = zn lands at depth 0 and z = zf at depth 1.
Mat4 PerspectiveFovLH(float fov, float aspect, float zn, float zf) {
  const float ys = 1 / std::tan(fov / 2);
  Mat4 r;
  r.m[0][0] = ys / aspect, r.m[1][1] = ys;
  r.m[2][2] = zf / (zf - zn), r.m[2][3] = 1;
  r.m[3][2] = -zn * zf / (zf - zn), r.m[3][3] = 0;
  return r;
}

// Leaves w at 1, so Project's division changes nothing and size does not depend on distance.
Mat4 OrthoLH(float w, float h, float zn, float zf) {
  Mat4 r;
  r.m[0][0] = 2 / w, r.m[1][1] = 2 / h, r.m[2][2] = 1 / (zf - zn), r.m[3][2] = zn / (zn - zf);
  return r;
}

// keyframe_mesh's world: half a turn about y, then a scale of 0.3.
constexpr float kWorldScale = 0.3f;
Mat4 World() {
  Mat4 r;
  // Negating both x and z is a turn, not a mirror, so the triangles keep their winding and still
  // pass the panel's clockwise test.
  r.m[0][0] = -kWorldScale, r.m[1][1] = kWorldScale, r.m[2][2] = -kWorldScale;
  return r;
}

// The normal through the inverse transpose of the world, not renormalised.
Vec3 WorldNormal(Vec3 n) { return Vec3{-n.x, n.y, -n.z} * (1 / kWorldScale); }

ScreenVertex Lit(const ModelVertex& v, const ModelMaterial& m) {
  constexpr float kAmbient = 64.0f / 255.0f;
  const Vec3 towardLight = Normalized(Vec3{0, 1, 0.1f});
  // The long normals saturate early: a cosine of 0.23 to the light gives 0.77 + 0.25, already
  // above 1. The sum is capped only after the material's colour is applied.
  const float diffuse = std::max(0.0f, Dot(WorldNormal(v.normal), towardLight)) + kAmbient;
  ScreenVertex s;
  s.r = std::min(1.0f, m.emissive.r + m.diffuse.r * diffuse);
  s.g = std::min(1.0f, m.emissive.g + m.diffuse.g * diffuse);
  s.b = std::min(1.0f, m.emissive.b + m.diffuse.b * diffuse);
  s.u = v.u, s.v = v.v;
  return s;
}

// On false the position fields keep their defaults, so the caller must not draw the triangle.
bool Project(const Mat4& m, const ModelVertex& v, const PreviewPanel& panel, ScreenVertex* s) {
  float c[4];
  Transform(m, v.position, c);
  if (c[3] < 0.1f) return false;  // behind or at the eye: the preview does not clip
  s->invW = 1 / c[3];
  s->x = (c[0] * s->invW + 1) * panel.Width() / 2;
  // Clip-space y points up and pixel rows run down, hence the flip: in a panel 240 high, 1 maps to
  // 0 and -1 to 240.
  s->y = (1 - c[1] * s->invW) * panel.Height() / 2;
  s->depth = c[2] * s->invW;
  return true;
}

void DrawPose(const KeyframeModel& model, int pose, const Mat4& m, const RgbImage& texture, PreviewPanel* panel) {
  const std::vector<ModelVertex>& vertices = model.poses[pose];
  for (size_t f = 0; f < model.FaceCount(); ++f) {
    const ModelMaterial& material = model.materials[model.faceMaterials[f]];
    ScreenVertex s[3];
    bool visible = true;
    for (int k = 0; k < 3; ++k) {
      const ModelVertex& v = vertices[model.indices[f * 3 + k]];
      // Lit replaces the whole ScreenVertex, so it has to run before Project fills in the
      // position.
      s[k] = Lit(v, material);
      visible = Project(m, v, *panel, &s[k]) && visible;
    }
    // One corner too close to the eye drops the whole face.
    if (visible) panel->Fill(s[0], s[1], s[2], material.texture.empty() ? nullptr : &texture);
  }
}

}  // namespace

RgbImage RenderPreview(const KeyframeModel& model, const RgbImage& texture) {
  const float aspect = static_cast<float>(kPreviewPanelWidth) / kPreviewPanelHeight;
  const Mat4 camera =
      World() * LookAtLH({0, 75, 60}, {0, 30, 0}, {0, 1, 0}) * PerspectiveFovLH(3.14159265f / 4, 1, 0.1f, 500);
  // The view is 80 world units high around y = 30, so it covers -10 to 70; at a scale of 0.3 that
  // is about -33 to 233 in model units.
  const Mat4 front = World() * LookAtLH({0, 30, 200}, {0, 30, 0}, {0, 1, 0}) * OrthoLH(80 * aspect, 80, 1, 400);
  const Mat4 views[2] = {camera, front};
  RgbImage picture(kPreviewPanelWidth * kPoseCount, kPreviewPanelHeight * 2, {24, 24, 28});
  for (int row = 0; row < 2; ++row) {
    for (int pose = 0; pose < kPoseCount; ++pose) {
      // A new panel for each pose starts with a cleared depth buffer.
      PreviewPanel panel(&picture, pose * kPreviewPanelWidth, row * kPreviewPanelHeight, kPreviewPanelWidth,
                         kPreviewPanelHeight);
      DrawPose(model, pose, views[row], texture, &panel);
    }
  }
  return picture;
}
