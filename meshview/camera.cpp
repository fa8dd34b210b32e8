#include "meshview/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/util/d3dx8math.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFieldOfView = kPi / 4;
constexpr double kOrbitPerPixel = 0.01;  // radians
constexpr double kZoomStep = 0.9;
// Models with a radius of 2^-20 to 2^20 are drawn unscaled.
constexpr int kPlainExponents = 20;

D3DVECTOR Vector(const double* v) { return {float(v[0]), float(v[1]), float(v[2])}; }

}  // namespace

void ViewCamera::Frame(const float* box) {
  double diagonal = 0, centre[3];
  for (int k = 0; k < 3; ++k) {
    centre[k] = (double(box[k]) + double(box[k + 3])) / 2;
    const double extent = double(box[k + 3]) - double(box[k]);
    diagonal += extent * extent;
  }
  double radius = std::sqrt(diagonal) / 2;
  if (!(radius > 0) || !std::isfinite(radius)) radius = 1;
  // Powers of two keep the scaled vertices exact. The normals grow by the
  // inverse of the scale, and their squares (when they are normalized) must
  // stay within floats: 2^-62 .. 2^63 at most.
  const int exponent = std::ilogb(radius);
  scaleExponent_ = std::abs(exponent) <= kPlainExponents ? 0 : std::clamp(exponent, -62, 63);
  radius_ = std::ldexp(radius, -scaleExponent_);
  for (int k = 0; k < 3; ++k) target_[k] = std::isfinite(centre[k]) ? std::ldexp(centre[k], -scaleExponent_) : 0;
  const double start[3] = {0.5, 0.4, -1.0};
  const double length = std::sqrt(start[0] * start[0] + start[1] * start[1] + start[2] * start[2]);
  for (int k = 0; k < 3; ++k) direction_[k] = start[k] / length;
  distance_ = radius_ / std::sin(kPi / 8);
}

void ViewCamera::Eye(double* eye) const {
  for (int k = 0; k < 3; ++k) eye[k] = target_[k] + distance_ * direction_[k];
}

// Yaw about the vertical, pitch towards the poles, stopping short of them
// so that the up vector stays usable.
void ViewCamera::Orbit(double dxPixels, double dyPixels) {
  // Inverts the formulas below: yaw 0 is an eye on the -z side. The clamp keeps rounding from
  // pushing asin out of its domain.
  double yaw = std::atan2(direction_[0], -direction_[2]);
  double pitch = std::asin(std::clamp(direction_[1], -1.0, 1.0));
  yaw += dxPixels * kOrbitPerPixel;
  pitch = std::clamp(pitch + dyPixels * kOrbitPerPixel, -1.5, 1.5);
  direction_[0] = std::cos(pitch) * std::sin(yaw);
  direction_[1] = std::sin(pitch);
  direction_[2] = -std::cos(pitch) * std::cos(yaw);
}

// A pixel of drag moves c by a pixel's worth at c's depth.
void ViewCamera::Pan(double dxPixels, double dyPixels, int viewportHeight) {
  // At distance 100 the view is 82.8 units high, so 600 pixels give 0.138 units each.
  const double perPixel = 2 * distance_ * std::tan(kFieldOfView / 2) / std::max(viewportHeight, 1);
  // Right: up x direction-to-eye ... in a left-handed view, right = up x forward.
  const double forward[3] = {-direction_[0], -direction_[1], -direction_[2]};
  double right[3] = {forward[2], 0, -forward[0]};  // (0, 1, 0) x forward
  const double rl = std::sqrt(right[0] * right[0] + right[2] * right[2]);
  if (rl <= 0) return;
  for (double& r : right) r /= rl;
  const double up[3] = {forward[1] * right[2] - forward[2] * right[1], forward[2] * right[0] - forward[0] * right[2],
                        forward[0] * right[1] - forward[1] * right[0]};
  // The target moves against a sideways drag, so the scene follows it.
  for (int k = 0; k < 3; ++k) target_[k] += (-dxPixels * right[k] + dyPixels * up[k]) * perPixel;
}

// Two steps scale the distance by 0.81; negative steps move away.
void ViewCamera::Zoom(int steps) { distance_ *= std::pow(kZoomStep, steps); }

D3DMATRIX ViewCamera::World() const {
  D3DMATRIX world;
  D3DXMatrixIdentity(&world);
  const float scale = float(std::ldexp(1.0, -scaleExponent_));
  for (int k = 0; k < 3; ++k) world.m[k][k] = scale;
  return world;
}

D3DMATRIX ViewCamera::View() const {
  double eye[3];
  Eye(eye);
  const D3DVECTOR from = Vector(eye), at = Vector(target_), up = {0, 1, 0};
  D3DMATRIX view;
  D3DXMatrixLookAtLH(&view, &from, &at, &up);
  return view;
}

D3DMATRIX ViewCamera::Projection(double aspect) const {
  // The near plane touches the front of the sphere, but once the eye gets close or inside it must
  // still be positive.
  const double nearPlane = std::max(distance_ - radius_, distance_ / 1000);
  D3DMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, float(kFieldOfView), float(aspect), float(nearPlane),
                             float(distance_ + radius_));
  return projection;
}

D3DVECTOR ViewCamera::LightDirection() const {
  // The light shines from the eye towards the target, so it follows the camera.
  const double towards[3] = {-direction_[0], -direction_[1], -direction_[2]};
  return Vector(towards);
}
