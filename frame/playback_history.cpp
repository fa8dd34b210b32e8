/*
 * Keeps saved animation states in a ring addressed by age, 0 being the oldest: Push takes the slot
 * after the newest and RewindTo searches back from the newest. Reserve must come first, because
 * positions are taken modulo the ring's size.
 */
#include "frame/playback_history.h"

void PlaybackHistory::Reserve(size_t capacity) {
  entries_.assign(capacity, Entry{});
  first_ = count_ = 0;
}

AnimationRecord& PlaybackHistory::Push(int32_t tick) {
  assert(!entries_.empty());
  if (count_ == entries_.size()) {
    // The oldest slot is given up for the new entry: with capacity 4 and first_ at 3, first_ wraps
    // to 0 and slot 3 is filled next.
    first_ = Index(1);
    --count_;
  }
  Entry& e = entries_[Index(count_++)];
  e.tick = tick;
  return e.record;
}

AnimationRecord* PlaybackHistory::RewindTo(int32_t tick, int32_t step, int32_t* recordTick) {
  for (size_t age = count_; age-- > 0;) {
    Entry& e = entries_[Index(age)];
    // Two's-complement difference: correct across the counter's wrap.
    const int32_t before = static_cast<int32_t>(static_cast<uint32_t>(tick) - static_cast<uint32_t>(e.tick));
    if (before >= step) {
      count_ = age + 1;
      *recordTick = e.tick;
      return &e.record;
    }
  }
  return nullptr;
}
