// AnimationSet, Animation, AnimationKey, AnimationOptions and
// AnimTicksPerSecond.
//
// An Animation names its frame by a reference ({Frame}) or, failing that,
// by a nested Frame object's name. Keys are sorted by time (stably: of two
// keys at one time the later in the file wins when evaluating). Key types 3
// and 4 are both read as matrix keys: exporters write either.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "platform/util/xfile/x_read.h"
#include "platform/util/xfile/x_values.h"

namespace {

// The code is compared as a double before any cast, so 1.5, -1 or a NaN matches neither branch and
// fails instead of being truncated to a valid kind. The cast for 0 to 2 relies on those XKeyType
// values equalling the file's codes.
bool ReadKeyType(XValueReader& r, XKeyType* out) {
  double v;
  if (!r.Number(&v)) return false;
  if (v == 0 || v == 1 || v == 2) {
    *out = XKeyType(int(v));
    return true;
  }
  if (v == 3 || v == 4) {
    *out = XKeyType::kMatrix;
    return true;
  }
  char text[64];
  std::snprintf(text, sizeof text, "unknown key type %g", v);
  return r.Fail(text);
}

// Puts the position and object type in front of the budget's reason. It returns false so that a
// caller can refuse and leave in one statement.
bool Refuse(XLexer& lexer, const XNode& node, const MemoryBudget& budget, std::string* reason) {
  *reason = lexer.Where(node.pos) + ": " + node.type + ": " + budget.Refusal();
  return false;
}

// Sorts a list of indices rather than the keys, then applies it to both arrays so that each time
// keeps its own run of values. Times {10, 0, 10} give order {1, 0, 2}: the key at 0 moves to the
// front and the two at 10 stay in file order.
void SortByTime(XAnimationKey* key) {
  const size_t n = key->times.size(), each = size_t(XAnimationKey::ValuesPerKey(key->type));
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  if (std::is_sorted(key->times.begin(), key->times.end())) return;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key->times[a] < key->times[b]; });
  std::vector<uint32_t> times(n);
  std::vector<float> values(n * each);
  for (size_t i = 0; i < n; ++i) {
    times[i] = key->times[order[i]];
    std::copy_n(&key->values[order[i] * each], each, &values[i * each]);
  }
  key->times.swap(times);
  key->values.swap(values);
}

// The keys, and the sort's working space (as much again, and an order), are charged first.
bool ReadKey(XLexer& lexer, const XNode& node, MemoryBudget& budget, XAnimationKey* out, std::string* reason) {
  XValueReader r(lexer, node, reason);
  uint32_t count = 0;
  if (!ReadKeyType(r, &out->type)) return false;
  const uint32_t each = uint32_t(XAnimationKey::ValuesPerKey(out->type));
  // In the file a key takes 2 + each numbers: its time, its value count and the values themselves.
  if (!r.Count(&count, 2 + each, "keys")) return false;
  // With 3 values a key takes 4 + 12 = 16 bytes, and sorting it 20 more: a copy and a 4-byte
  // index. 100 keys therefore charge 1600 bytes that stay and 2000 that are given back.
  const uint64_t keyBytes = 4 + 4 * uint64_t(each), sortBytes = uint64_t(count) * (keyBytes + 4);
  if (!budget.TakeArray(count, keyBytes) || !budget.Take(sortBytes)) return r.Fail(budget.Refusal());
  out->times.resize(count);
  out->values.resize(size_t(count) * each);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t values = 0;
    if (!r.Count(&out->times[k], 0, "key time") || !r.Count(&values, 1, "key values")) return false;
    // The flat values array has a fixed stride, so a key with any other number of values would
    // shift all the keys after it.
    if (values != each)
      return r.Fail("key " + std::to_string(k) + " has " + std::to_string(values) + " values (this kind has " +
                    std::to_string(each) + ")");
    for (uint32_t i = 0; i < each; ++i) {
      double v;
      if (!r.Number(&v)) return false;
      out->values[size_t(k) * each + i] = float(v);
    }
  }
  SortByTime(out);
  // The sort's copies are gone once SortByTime returns, so only the keys' own charge remains.
  budget.Give(sortBytes);
  return true;
}

// Any non-zero first value means closed, and any non-zero second value means linear.
bool ReadOptions(XLexer& lexer, const XNode& node, XAnimation* out, std::string* reason) {
  XValueReader r(lexer, node, reason);
  double v[2];
  if (!r.Numbers(v, 2)) return false;
  out->closed = v[0] != 0;          // 0 open, 1 closed
  out->splinePosition = v[1] == 0;  // 0 spline, 1 linear
  return true;
}

// The first reference wins, as does the first nested frame that has a name. An unknown target is
// no error: the animation is kept with frame -1.
bool ReadAnimation(XLexer& lexer, const XTree& tree, const XNode& node, const XFrameNames& frames, MemoryBudget& budget,
                   XAnimation* out, std::string* reason) {
  out->name = node.name;
  std::string nested;
  for (const XChild& c : node.children) {
    if (c.node < 0) {
      if (out->target.empty()) out->target = c.ref;
      continue;
    }
    const XNode& child = tree.nodes[size_t(c.node)];
    if (child.kind == XKind::kFrame && nested.empty()) nested = child.name;
    if (child.kind == XKind::kAnimationOptions && !ReadOptions(lexer, child, out, reason)) return false;
    if (child.kind != XKind::kAnimationKey) continue;
    // Room is charged before the vector grows, so a refusal comes before the allocation.
    if (!budget.Grow(&out->keys, 1)) return Refuse(lexer, child, budget, reason);
    out->keys.emplace_back();
    if (!ReadKey(lexer, child, budget, &out->keys.back(), reason)) return false;
  }
  // Decided only after the loop, so a reference beats a nested frame even when it comes later in
  // the file.
  if (out->target.empty()) out->target = nested;
  const auto found = frames.find(out->target);
  out->frame = found == frames.end() ? -1 : found->second;
  return true;
}

bool ReadSet(XLexer& lexer, const XTree& tree, const XNode& node, const XFrameNames& frames, MemoryBudget& budget,
             XAnimationSet* out, std::string* reason) {
  out->name = node.name;
  for (const XChild& c : node.children) {
    // A reference has a negative node, so that test must come before the index is used.
    if (c.node < 0 || tree.nodes[size_t(c.node)].kind != XKind::kAnimation) continue;
    const XNode& child = tree.nodes[size_t(c.node)];
    if (!budget.Grow(&out->animations, 1)) return Refuse(lexer, child, budget, reason);
    out->animations.emplace_back();
    if (!ReadAnimation(lexer, tree, child, frames, budget, &out->animations.back(), reason)) return false;
  }
  return true;
}

// A rate of 0 (or one that is not a number) would stop time or divide by
// zero: the default takes its place. The first such object is named in a
// warning, which counts the others.
struct BadRates {
  size_t first = 0, count = 0;
  double value = 0;
};

// A bad rate is counted and still returns true; only an unreadable number fails the load. Since
// ticksGiven stays false, a later AnimTicksPerSecond is still tried.
bool ReadTicks(XLexer& lexer, const XNode& node, XScene* out, BadRates* bad, std::string* reason) {
  XValueReader r(lexer, node, reason);
  double v;
  if (!r.Number(&v)) return false;
  // Written as a negation so that a NaN, which fails every comparison, is also rejected.
  if (!(v > 0 && std::isfinite(v))) {
    if (bad->count++ == 0) bad->first = node.pos, bad->value = v;
    return true;
  }
  out->ticksPerSecond = v;
  out->ticksGiven = true;
  return true;
}

void WarnBadRates(XLexer& lexer, const BadRates& bad, XScene* out) {
  if (bad.count == 0) return;
  std::string line = lexer.Where(bad.first) + ": AnimTicksPerSecond " + std::to_string(bad.value) + " is no rate";
  if (bad.count > 1) line += " (nor are " + std::to_string(bad.count - 1) + " more)";
  out->warnings.push_back(line + "; using 4800");
}

}  // namespace

// Only top-level objects are looked at. The first usable rate wins, and later rate objects are not
// read at all. On failure `out` keeps whatever was read up to then.
bool ReadXAnimations(XLexer& lexer, const XTree& tree, const XFrameNames& frames, MemoryBudget& budget, XScene* out,
                     std::string* reason) {
  BadRates bad;
  for (uint32_t root : tree.roots) {
    const XNode& node = tree.nodes[root];
    if (node.kind == XKind::kAnimTicksPerSecond && !out->ticksGiven && !ReadTicks(lexer, node, out, &bad, reason))
      return false;
    if (node.kind != XKind::kAnimationSet) continue;
    if (!budget.Grow(&out->sets, 1)) return Refuse(lexer, node, budget, reason);
    out->sets.emplace_back();
    if (!ReadSet(lexer, tree, node, frames, budget, &out->sets.back(), reason)) return false;
  }
  // Waits until all roots are seen, because the message gives the total: 3 bad rates name the
  // first and add "nor are 2 more".
  WarnBadRates(lexer, bad, out);
  return true;
}

uint32_t XAnimationSet::KeyCount() const {
  uint32_t n = 0;
  for (const XAnimation& a : animations)
    for (const XAnimationKey& k : a.keys) n += uint32_t(k.times.size());
  return n;
}

// The last time in each key list is its largest only because ReadKey sorted it. A set without keys
// gives 0.
uint32_t XAnimationSet::LastTick() const {
  uint32_t last = 0;
  for (const XAnimation& a : animations)
    for (const XAnimationKey& k : a.keys)
      if (!k.times.empty()) last = std::max(last, k.times.back());
  return last;
}
