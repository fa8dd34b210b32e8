// What one input file may make in memory. Readers charge everything they
// build from a file (inflated data, object trees, meshes before and after
// merging) against one budget before they allocate it, and refuse the file
// when the budget runs out, so a small file cannot ask for gigabytes.
//
//   MemoryBudget budget(MemoryBudget::LimitFor(bytes.size()));
//   if (!budget.Grow(&corners, 1)) return Fail(budget.Refusal());
//   corners.push_back(index);  // the room was charged and reserved
//
// The limit of a file is kPerFileByte times its size as stored plus
// kBaseBytes, and never more than kCeiling (1 GiB).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MemoryBudget {
 public:
  static constexpr uint64_t kCeiling = uint64_t(1) << 30;
  static constexpr uint64_t kPerFileByte = 64;
  static constexpr uint64_t kBaseBytes = uint64_t(64) << 20;

  // The limit for a file of `fileBytes` as stored (compressed ones before inflating).
  static uint64_t LimitFor(uint64_t fileBytes) {
    return fileBytes >= kCeiling / kPerFileByte ? kCeiling : std::min(kCeiling, fileBytes * kPerFileByte + kBaseBytes);
  }

  explicit MemoryBudget(uint64_t limit = kCeiling) : limit_(std::min(limit, kCeiling)) {}

  // Takes `bytes`; false, taking nothing, when that would pass the limit.
  bool Take(uint64_t bytes) {
    if (bytes > limit_ - used_) return false;
    used_ += bytes;
    return true;
  }
  // Takes `count` items of `each` bytes, without overflow.
  bool TakeArray(uint64_t count, uint64_t each) { return each == 0 || (count <= limit_ / each && Take(count * each)); }
  void Give(uint64_t bytes) { used_ -= std::min(bytes, used_); }

  // Makes room for `extra` more elements, charging any growth of the
  // capacity: doubling, so appends stay amortised O(1), or near the limit
  // all that is left (so the next growth fails at once, not by +1 steps).
  template <class T>
  bool Grow(std::vector<T>* v, size_t extra) {
    if (extra <= v->capacity() - v->size()) return true;
    if (extra > limit_ / sizeof(T)) return false;
    const size_t want = std::max(v->size() + extra, std::max<size_t>(2 * v->capacity(), 16));
    const size_t most = v->capacity() + size_t((limit_ - used_) / sizeof(T));
    return v->size() + extra <= most && Reserve(v, std::min(want, most));
  }
  // Room for `n` elements in all, charging the growth.
  template <class T>
  bool Reserve(std::vector<T>* v, size_t n) {
    if (n <= v->capacity()) return true;
    if (!TakeArray(n - v->capacity(), sizeof(T))) return false;
    v->reserve(n);
    return true;
  }
  // `n` value-initialised elements in all (`fill` each), charging the growth.
  template <class T>
  bool Resize(std::vector<T>* v, size_t n, const T& fill = T()) {
    if (!Reserve(v, n)) return false;
    v->resize(n, fill);
    return true;
  }

  uint64_t Used() const { return used_; }
  uint64_t Limit() const { return limit_; }
  // One line: "the file needs more memory than its limit of 65 MiB (...)".
  std::string Refusal() const;

 private:
  uint64_t limit_;
  uint64_t used_ = 0;
};
