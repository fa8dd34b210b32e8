// A first-in first-out queue of at most N values, held in place: pushing
// never allocates, and a full queue drops the newest value.
#pragma once

#include <cstddef>

namespace host {

template <typename T, size_t N>
class FixedQueue {
 public:
  // False (and the value dropped) when the queue is full.
  bool Push(const T& value) {
    if (count_ == N) return false;
    values_[(first_ + count_) % N] = value;
    ++count_;
    return true;
  }
  // The oldest value; false when there is none.
  bool Pop(T* value) {
    if (count_ == 0) return false;
    *value = values_[first_];
    first_ = (first_ + 1) % N;
    --count_;
    return true;
  }

 private:
  T values_[N]{};
  size_t first_ = 0, count_ = 0;
};

}  // namespace host
