// Animation sets to animations: each Animation's keys become linear
// channels on its frame's node, times in seconds, increasing.
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "meshconvert/gltf_build.h"

namespace {

struct Track {
  std::vector<float> times;   // seconds, strictly increasing
  std::vector<float> values;  // `width` per time
  int width;
  std::string path;  // "translation", "rotation" or "scale"
};

// Keys to seconds; a time equal to the one before (as ticks or once made a
// float) is dropped with its values.
std::vector<size_t> KeptKeys(const std::vector<uint32_t>& ticks, double perSecond, std::vector<float>* seconds) {
  std::vector<size_t> kept;
  for (size_t i = 0; i < ticks.size(); ++i) {
    const float t = float(double(ticks[i]) / perSecond);
    if (!seconds->empty() && !(t > seconds->back())) continue;
    seconds->push_back(t);
    kept.push_back(i);
  }
  return kept;
}

// A value that is not finite takes the node's rest value.
void Push(const double* v, const double* rest, int n, std::vector<float>* out, uint32_t* bad) {
  for (int k = 0; k < n; ++k) {
    const float f = float(v[k]);
    if (std::isfinite(f)) {
      out->push_back(f);
    } else {
      out->push_back(float(rest[k]));
      ++*bad;
    }
  }
}

struct Rest {
  double t[3], r[4], s[3];
};

// The tracks of one Animation: its matrix keys decomposed, or its rotation,
// scale and position keys as they are (the first list of each kind).
std::vector<Track> Tracks(GltfBuild* b, const XAnimation& a, const Rest& rest, uint32_t* bad, bool* shear) {
  std::vector<Track> tracks;
  const double perSecond = b->scene.ticksPerSecond;
  for (const XAnimationKey& key : a.keys) {
    if (key.type != XKeyType::kMatrix || key.times.empty()) continue;
    Track t{{}, {}, 3, "translation"}, r{{}, {}, 4, "rotation"}, s{{}, {}, 3, "scale"};
    for (size_t i : KeptKeys(key.times, perSecond, &t.times)) {
      double m[16], in[16], tv[3], rv[4], sv[3];
      for (int k = 0; k < 16; ++k) in[k] = key.values[i * 16 + size_t(k)];
      MirrorMatrix(in, m);
      if (!DecomposeMatrix(m, tv, rv, sv)) *shear = true;
      Push(tv, rest.t, 3, &t.values, bad), Push(rv, rest.r, 4, &r.values, bad), Push(sv, rest.s, 3, &s.values, bad);
    }
    r.times = s.times = t.times;
    return {t, r, s};  // a matrix key replaces the whole transform
  }
  std::set<XKeyType> seen;
  for (const XAnimationKey& key : a.keys) {
    if (key.times.empty() || !seen.insert(key.type).second) continue;
    const int n = XAnimationKey::ValuesPerKey(key.type);
    Track track{{},
                {},
                key.type == XKeyType::kRotation ? 4 : 3,
                key.type == XKeyType::kRotation ? "rotation"
                : key.type == XKeyType::kScale  ? "scale"
                                                : "translation"};
    for (size_t i : KeptKeys(key.times, perSecond, &track.times)) {
      const float* v = &key.values[i * size_t(n)];
      double out[4];
      if (key.type == XKeyType::kRotation) {
        MirrorQuaternion(v, out);
        Push(out, rest.r, 4, &track.values, bad);
      } else {
        for (int k = 0; k < 3; ++k) out[k] = v[k];
        if (key.type == XKeyType::kPosition) out[2] = -out[2];
        Push(out, key.type == XKeyType::kScale ? rest.s : rest.t, 3, &track.values, bad);
      }
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

void AddChannel(GltfBuild* b, const Track& track, int node, tinygltf::Animation* out) {
  const std::vector<double> lo{track.times.front()}, hi{track.times.back()};
  tinygltf::AnimationSampler sampler;
  sampler.input = b->AddAccessor(track.times.data(), track.times.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                 TINYGLTF_TYPE_SCALAR, 0, false, &lo, &hi);
  sampler.output = b->AddAccessor(track.values.data(), track.times.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                  track.width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3);
  sampler.interpolation = "LINEAR";
  out->samplers.push_back(sampler);
  tinygltf::AnimationChannel channel;
  channel.sampler = int(out->samplers.size()) - 1;
  channel.target_node = node;
  channel.target_path = track.path;
  out->channels.push_back(channel);
}

Rest RestOf(const XFrame& frame) {
  Rest rest;
  double m[16];
  MirrorMatrix(frame.transform, m);
  DecomposeMatrix(m, rest.t, rest.r, rest.s);
  return rest;
}

}  // namespace

void AddAnimations(GltfBuild* b) {
  uint32_t bad = 0;
  for (const XAnimationSet& set : b->scene.sets) {
    tinygltf::Animation out;
    out.name = GltfName(set.name);
    bool closed = true, shear = false;
    // meshview poses a frame by the set's last Animation of it, as glTF
    // takes one channel of each kind per node.
    std::map<int32_t, size_t> last;
    for (size_t i = 0; i < set.animations.size(); ++i) {
      const XAnimation& a = set.animations[i];
      if (a.frame < 0 || size_t(a.frame) >= b->scene.frames.size()) continue;
      if (last.count(a.frame))
        b->Warn("animation set '" + set.name + "' moves frame '" + a.target + "' more than once: the last kept");
      last[a.frame] = i;
    }
    for (size_t i = 0; i < set.animations.size(); ++i) {
      const XAnimation& a = set.animations[i];
      if (a.frame < 0 || size_t(a.frame) >= b->scene.frames.size() || last[a.frame] != i) continue;
      const Rest rest = RestOf(b->scene.frames[size_t(a.frame)]);
      std::vector<Track> tracks = Tracks(b, a, rest, &bad, &shear);
      if (tracks.empty()) continue;
      closed = closed && a.closed;
      for (const Track& t : tracks) AddChannel(b, t, a.frame, &out);
    }
    if (shear)
      b->Warn("animation set '" + set.name + "' has matrix keys with shear: taken as translation, rotation and scale");
    if (out.channels.empty()) {
      b->Warn("animation set '" + set.name + "' has no keys: left out");
      continue;
    }
    tinygltf::Value::Object extras;
    extras["closed"] = tinygltf::Value(closed);
    out.extras = tinygltf::Value(extras);
    b->model.animations.push_back(out);
  }
  if (bad) b->Warn(std::to_string(bad) + " animation key values that are not finite replaced by the frame's own");
}
