#include "meshview/pose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/util/xfile/x_matrix.h"

namespace {

// The key interval around `tick`: keys i and i + 1 with blend f, or one key (f = 0).
struct Span {
  size_t a, b;
  double f;
};

// A tick that is not a number takes the first key; the search never passes the last.
Span FindSpan(const std::vector<uint32_t>& times, double tick) {
  const size_t n = times.size();
  if (!(tick > times.front())) return {0, 0, 0};
  if (tick >= times.back()) return {n - 1, n - 1, 0};
  const size_t b = std::min(n - 1, size_t(std::upper_bound(times.begin(), times.end(), tick,
                                                           [](double t, uint32_t k) { return t < double(k); }) -
                                          times.begin()));
  const size_t a = b - 1;
  return {a, b, (tick - times[a]) / double(times[b] - times[a])};
}

void Lerp(const float* a, const float* b, double f, int n, double* out) {
  for (int i = 0; i < n; ++i) out[i] = double(a[i]) + (double(b[i]) - double(a[i])) * f;
}

// Quaternions as the file stores them: w, x, y, z.
void Slerp(const float* a, const float* b, double f, double* out) {
  double q[4] = {b[0], b[1], b[2], b[3]};
  double dot = a[0] * q[0] + a[1] * q[1] + a[2] * q[2] + a[3] * q[3];
  if (dot < 0) {  // the shorter arc
    for (double& v : q) v = -v;
    dot = -dot;
  }
  double wa = 1 - f, wb = f;
  if (dot < 0.9995) {
    const double angle = std::acos(std::min(dot, 1.0)), s = std::sin(angle);
    wa = std::sin((1 - f) * angle) / s;
    wb = std::sin(f * angle) / s;
  }
  for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * q[i];
}

// The rotation of a key's quaternion (w, x, y, z), as rows into the upper
// 3x3 of m (stride 4). Files store the conjugate of the row-vector
// quaternion: with w negated, the first keys of the corpus's animated files
// give their frames' own transforms to 1e-6.
void RotationRows(const double* q, double* m) {
  const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  const double w = len > 0 ? -q[0] / len : 1, x = len > 0 ? q[1] / len : 0;
  const double y = len > 0 ? q[2] / len : 0, z = len > 0 ? q[3] / len : 0;
  const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                       2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                       2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i * 4 + j] = r[i * 3 + j];
}

bool Finite(const double* m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m[i])) return false;
  return true;
}

}  // namespace

// The tick of a time at the file's rate. A time or a rate that makes it
// overflow (1e308 ms; 1e308 ticks a second) is taken to the set's end, or
// its start before 0; a time that is not a number to the start.
double ScenePose::SetTick(double timeMs, double lastTick) const {
  if (std::isnan(timeMs)) return 0;
  const double tick = timeMs / 1000.0 * scene_.ticksPerSecond;
  if (std::isfinite(tick)) return tick;
  return tick > 0 ? lastTick : 0;
}

ScenePose::ScenePose(const XScene& scene)
    : scene_(scene), frames_(scene.frames.size()), local_(frames_ * 16), combined_(frames_ * 16) {
  Evaluate(-1, 0);
}

double ScenePose::DurationMs(int set) const {
  if (set < 0 || size_t(set) >= scene_.sets.size()) return 0;
  return double(scene_.sets[size_t(set)].LastTick()) * 1000.0 / scene_.ticksPerSecond;
}

// A time whose tick overflows is left to SetTick's rule for it.
double ScenePose::TimeIntoSet(int set, double playedMs) const {
  const double length = DurationMs(set);
  if (!(length > 0) || !std::isfinite(playedMs / 1000.0 * scene_.ticksPerSecond)) return playedMs;
  return std::fmod(playedMs, length);
}

void ScenePose::Evaluate(int set, double timeMs) {
  for (size_t f = 0; f < frames_; ++f) std::memcpy(&local_[f * 16], scene_.frames[f].transform, 16 * sizeof(double));
  if (set >= 0 && size_t(set) < scene_.sets.size()) {
    const XAnimationSet& s = scene_.sets[size_t(set)];
    const double last = double(s.LastTick());  // once: each animation wraps at it
    for (const XAnimation& a : s.animations)
      if (a.frame >= 0) Animate(a, SetTick(timeMs, last), last);
  }
  // Parents come before their children.
  for (size_t f = 0; f < frames_; ++f) {
    const int32_t parent = scene_.frames[f].parent;
    if (parent < 0)
      std::memcpy(&combined_[f * 16], &local_[f * 16], 16 * sizeof(double));
    else
      MultiplyMatrices(&local_[f * 16], &combined_[size_t(parent) * 16], &combined_[f * 16]);
  }
}

namespace {

// What an animation's keys give at one tick; each kind is optional.
struct Sampled {
  bool rotation = false, scale = false, matrix = false;
  double rows[16], scale3[3], translation[3], full[16];
};

void SampleKeys(const XAnimation& animation, double tick, Sampled* out) {
  for (const XAnimationKey& key : animation.keys) {
    if (key.times.empty()) continue;
    const int n = XAnimationKey::ValuesPerKey(key.type);
    const Span s = FindSpan(key.times, tick);
    const float* a = &key.values[s.a * size_t(n)];
    const float* b = &key.values[s.b * size_t(n)];
    switch (key.type) {
      case XKeyType::kRotation: {
        double q[4];
        Slerp(a, b, s.f, q);
        RotationRows(q, out->rows);
        out->rotation = true;
        break;
      }
      case XKeyType::kScale: Lerp(a, b, s.f, 3, out->scale3), out->scale = true; break;
      case XKeyType::kPosition: Lerp(a, b, s.f, 3, out->translation); break;
      case XKeyType::kMatrix: Lerp(a, b, s.f, 16, out->full), out->matrix = true; break;
    }
  }
}

// scale * rotation, then the translation; what the keys leave out comes
// from the frame's own transform.
void Compose(const Sampled& k, const double* rest, double* out) {
  if (k.matrix) {
    std::memcpy(out, k.full, sizeof k.full);
    return;
  }
  std::memcpy(out, rest, 16 * sizeof(double));
  for (int i = 0; i < 3; ++i) {
    const double* row = rest + i * 4;
    const double length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    const double scale = k.scale ? k.scale3[i] : length;
    for (int j = 0; j < 3; ++j)
      out[i * 4 + j] = scale * (k.rotation ? k.rows[i * 4 + j] : length > 0 ? row[j] / length : 0);
  }
  for (int j = 0; j < 3; ++j) out[12 + j] = k.translation[j];
}

}  // namespace

void ScenePose::Animate(const XAnimation& animation, double tick, double period) {
  if (animation.closed && period > 0) {
    tick = std::fmod(tick, period);
    if (tick < 0) tick += period;
  }
  double* local = &local_[size_t(animation.frame) * 16];
  const double* rest = scene_.frames[size_t(animation.frame)].transform;
  Sampled keys;
  for (int j = 0; j < 3; ++j) keys.translation[j] = rest[12 + j];
  SampleKeys(animation, tick, &keys);
  double out[16];
  Compose(keys, rest, out);
  if (Finite(out)) std::memcpy(local, out, sizeof out);
}
