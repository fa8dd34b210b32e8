// Animations to animation sets: the channels on each node become one
// Animation of the set, with rotation, scale and position keys; times in
// seconds become ticks at the .x default rate (4800 a second), sorted, a
// repeated tick dropped. Quaternions go back to w first and mirrored back;
// positions mirrored back. Step and cubic spline samplers are read as
// linear (their values, without tangents), with a warning.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "meshconvert/gltf_read_steps.h"

namespace {

struct Channel {
  XKeyType type;
  int sampler;
};

bool ReadKeys(GltfRead& r, const tinygltf::Animation& g, const Channel& c, XAnimationKey* key) {
  const tinygltf::AnimationSampler& s = g.samplers[size_t(c.sampler)];
  const bool cubic = s.interpolation == "CUBICSPLINE";
  if (s.interpolation != "LINEAR" && !s.interpolation.empty())
    r.Warn("animation '" + g.name + "': " + s.interpolation + " keys read as linear");
  GltfAccessor in, out;
  const int width = c.type == XKeyType::kRotation ? 4 : 3;
  if (!ViewAccessor(r, s.input, TINYGLTF_TYPE_SCALAR, -1, false, "animation input", &in) ||
      !ViewAccessor(r, s.output, width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, -1, false, "animation output",
                    &out))
    return false;
  const size_t per = cubic ? 3 : 1;  // a spline's in-tangent, value, out-tangent
  if (out.count / per < in.count) return r.Fail("animation '" + g.name + "' has fewer values than times");
  std::vector<size_t> order(in.count);
  std::iota(order.begin(), order.end(), size_t(0));
  std::vector<double> ticks(in.count);
  for (size_t i = 0; i < in.count; ++i) {
    ticks[i] = std::round(in.Get(i, 0) * kXDefaultTicksPerSecond);
    if (!(ticks[i] >= 0 && ticks[i] <= double(UINT32_MAX)))
      return r.Fail("animation '" + g.name + "' has a time below 0, too large or not a number");
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ticks[a] < ticks[b]; });
  if (!r.budget.TakeArray(in.count, 4 + 4 * size_t(width))) return r.OutOfBudget();
  key->type = c.type;
  key->times.reserve(in.count);
  key->values.reserve(in.count * size_t(width));
  for (const size_t i : order) {
    const uint32_t tick = uint32_t(ticks[i]);
    if (!key->times.empty() && key->times.back() == tick) continue;
    key->times.push_back(tick);
    const size_t at = i * per + (cubic ? 1 : 0);
    double v[4];
    for (int k = 0; k < width; ++k) v[k] = out.Get(at, k);
    if (c.type == XKeyType::kRotation)  // glTF's x, y, z, w back to the file's w, x, y, z
      key->values.insert(key->values.end(), {float(v[3]), float(v[0]), float(v[1]), float(-v[2])});
    else if (c.type == XKeyType::kPosition)
      key->values.insert(key->values.end(), {float(v[0]), float(v[1]), float(-v[2])});
    else
      key->values.insert(key->values.end(), {float(v[0]), float(v[1]), float(v[2])});
  }
  return true;
}

bool ReadAnimation(GltfRead& r, const tinygltf::Animation& g, XAnimationSet* set) {
  const bool closed = !(g.extras.IsObject() && g.extras.Has("closed") && g.extras.Get("closed").IsBool() &&
                        !g.extras.Get("closed").Get<bool>());
  std::map<int32_t, std::vector<Channel>> byFrame;  // in frame order, as the .x sets are read
  for (const tinygltf::AnimationChannel& c : g.channels) {
    if (c.sampler < 0 || size_t(c.sampler) >= g.samplers.size())
      return r.Fail("animation '" + g.name + "' names a sampler it lacks");
    if (c.target_node < 0 || size_t(c.target_node) >= r.model.nodes.size())
      return r.Fail("animation '" + g.name + "' names a node the file lacks");
    const int32_t frame = r.frameOf[size_t(c.target_node)];
    if (frame < 0) continue;
    XKeyType type;
    if (c.target_path == "rotation")
      type = XKeyType::kRotation;
    else if (c.target_path == "translation")
      type = XKeyType::kPosition;
    else if (c.target_path == "scale")
      type = XKeyType::kScale;
    else {
      r.Warn("animation '" + g.name + "': " + c.target_path + " channels are not read");
      continue;
    }
    std::vector<Channel>& list = byFrame[frame];
    if (std::none_of(list.begin(), list.end(), [&](const Channel& o) { return o.type == type; }))
      list.push_back({type, c.sampler});
  }
  if (!r.budget.TakeArray(byFrame.size(), sizeof(XAnimation) + 3 * sizeof(XAnimationKey))) return r.OutOfBudget();
  for (const auto& [frame, channels] : byFrame) {
    XAnimation a;
    a.target = r.scene->frames[size_t(frame)].name;
    a.frame = frame;
    a.closed = closed;
    for (const Channel& c : channels) {
      a.keys.emplace_back();
      if (!ReadKeys(r, g, c, &a.keys.back())) return false;
    }
    set->animations.push_back(std::move(a));
  }
  return true;
}

}  // namespace

bool ReadGltfAnimations(GltfRead& r) {
  r.scene->ticksPerSecond = kXDefaultTicksPerSecond;
  if (!r.budget.TakeArray(r.model.animations.size(), sizeof(XAnimationSet))) return r.OutOfBudget();
  for (const tinygltf::Animation& g : r.model.animations) {
    XAnimationSet set;
    set.name = g.name;
    if (!ReadAnimation(r, g, &set)) return false;
    r.scene->sets.push_back(std::move(set));
  }
  return true;
}
