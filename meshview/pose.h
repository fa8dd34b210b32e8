// The pose of a scene at a time: every frame's local matrix from its
// animation keys (or its own transform), and the frames' combined matrices,
// a child's local first, then its parent's combined (p' = p * local * parent).
//
//   ScenePose pose(scene);          // allocates once, for the scene's frames
//   pose.Evaluate(set, timeMs);     // nothing allocated
//   pose.Combined(frame);           // 16 doubles, row-major, row vectors
//
// Keys: rotations (stored as the conjugate of the row-vector quaternion) are slerped along the shorter arc (and
// normalised), scale and position lerped, matrix keys lerped element by element. A closed animation wraps at its set's
// last key time; an open one holds its first key before it and its last key after it. Where an animation lacks a kind
// of key, the frame's own transform supplies it (our choice): its
// translation, the lengths of its rows as the scale, the rows divided by
// them as the rotation. A matrix key replaces the whole local matrix.
// A matrix that comes out not finite (NaN keys) is replaced by the frame's
// own transform, so a bad file cannot poison the picture. A time whose tick
// overflows (1e308 ms, or an ordinary time at 1e308 ticks a second) is taken
// to the set's last key time (to 0 when negative); a NaN time to 0.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/util/xfile/x_scene_view.h"

class ScenePose {
 public:
  explicit ScenePose(const XScene& scene);

  // `set` < 0 (or beyond the sets) is the bind pose: the frames' own transforms.
  void Evaluate(int set, double timeMs);
  const double* Combined(int frame) const { return &combined_[size_t(frame) * 16]; }
  const double* Local(int frame) const { return &local_[size_t(frame) * 16]; }
  size_t FrameCount() const { return frames_; }

  // The set's length in milliseconds: its last key time at the file's rate.
  double DurationMs(int set) const;
  // The time into `set` after `playedMs` of playing it: sets loop at their
  // length (a set of length 0, or a time whose tick overflows, keeps the
  // time as it is). Every host shows and poses this time, so their frames
  // agree.
  double TimeIntoSet(int set, double playedMs) const;

 private:
  double SetTick(double timeMs, double lastTick) const;
  void Animate(const XAnimation& animation, double tick, double period);

  const XScene& scene_;
  size_t frames_;
  std::vector<double> local_, combined_;  // 16 per frame
};
