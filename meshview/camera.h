// The viewer's camera: it looks at the centre c of the model's box from a
// direction and a distance, with a headlight along the view.
//
// At start (and after Frame): from normalize(0.5, 0.4, -1) at d = r / sin(pi/8),
// r half the box's diagonal (1 when the box is empty), a vertical field of
// view of pi/4, near d - r (at least d / 1000), far d + r, up (0, 1, 0).
// Orbiting turns the direction about the vertical and the camera's side
// axis, panning moves c across the view, zooming scales d; near and far
// follow d by the same rule.
// A model far larger or smaller than 1 (1e19 units across, or 1e-30) is
// viewed through a world matrix that scales it by a power of two near 1 / r
// (exact in floats, at most 2^63 either way, which keeps the normals'
// squares in floats), so that no matrix the device multiplies overflows or
// underflows; the camera then works in those units. Models of ordinary
// size (r from 2^-20 to 2^20) keep the identity.
#pragma once

#include "platform/device/d3d8types.h"

class ViewCamera {
 public:
  // The box of the bind pose: min x, y, z then max x, y, z.
  void Frame(const float* box);

  void Orbit(double dxPixels, double dyPixels);
  void Pan(double dxPixels, double dyPixels, int viewportHeight);
  void Zoom(int steps);  // positive: closer

  D3DMATRIX World() const;
  D3DMATRIX View() const;
  D3DMATRIX Projection(double aspect) const;
  // The way the headlight travels: from the eye towards c.
  D3DVECTOR LightDirection() const;

  double Distance() const { return distance_; }  // in the world matrix's units
  double Radius() const { return radius_; }
  // The world matrix scales by 2^-ScaleExponent(); normals then need
  // normalizing (D3DRS_NORMALIZENORMALS) to keep their light.
  int ScaleExponent() const { return scaleExponent_; }

 private:
  void Eye(double* eye) const;

  double target_[3] = {0, 0, 0};
  double direction_[3] = {0, 0, -1};  // unit, from c towards the eye
  double radius_ = 1, distance_ = 1;
  int scaleExponent_ = 0;
};
