// What the learning controls keep to step back exactly: the animation state
// of recent frames, each with the programs' clock reading it was drawn at.
//
// A program's state is saved and restored field by field through one
// function, so the two directions cannot disagree:
//   void KeepAnimation(AnimationRecord& r) override { Base::KeepAnimation(r); r.Keep(TweenValue); }
// Fields are plain values (no pointers); a record holds kAnimationRecordBytes.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

constexpr size_t kAnimationRecordBytes = 64;

class AnimationRecord {
 public:
  void BeginSave() { Begin(false); }
  void BeginRestore() { Begin(true); }
  template <class T>
  void Keep(T& field) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
    assert(used_ + sizeof(T) <= kAnimationRecordBytes && "the animation state outgrew its record");
    if (restoring_)
      std::memcpy(&field, bytes_ + used_, sizeof(T));
    else
      std::memcpy(bytes_ + used_, &field, sizeof(T));
    used_ += sizeof(T);
  }

 private:
  void Begin(bool restoring) {
    restoring_ = restoring;
    used_ = 0;
  }
  bool restoring_ = false;
  size_t used_ = 0;
  unsigned char bytes_[kAnimationRecordBytes]{};
};

// A ring of the latest records, the oldest overwritten when it is full.
// Sized once; pushing and rewinding allocate nothing.
class PlaybackHistory {
 public:
  void Reserve(size_t capacity);
  void Clear() { count_ = 0; }
  bool Empty() const { return count_ == 0; }
  int32_t NewestTick() const { return entries_[Index(count_ - 1)].tick; }
  // The record to fill for a frame drawn at `tick`.
  AnimationRecord& Push(int32_t tick);
  // The newest record drawn at least `step` before `tick`, with the records
  // after it dropped; null (and nothing dropped) when there is none.
  AnimationRecord* RewindTo(int32_t tick, int32_t step, int32_t* recordTick);

 private:
  struct Entry {
    int32_t tick;
    AnimationRecord record;
  };
  size_t Index(size_t age) const { return (first_ + age) % entries_.size(); }
  std::vector<Entry> entries_;
  size_t first_ = 0, count_ = 0;
};
