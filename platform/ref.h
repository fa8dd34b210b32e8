// Counted references for platform objects.
//
// Every device, buffer, texture, mesh and font object derives from RefCounted
// and is held through Ref<T>. A new object starts with one reference owned by
// the Ref that receives it (Ref<T>::Adopt); copying a Ref adds a reference,
// dropping the last one deletes the object. Objects are used from one thread.
#pragma once

#include <cstdint>
#include <utility>

class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  uint32_t AddRef() { return ++count_; }
  uint32_t Release() {
    const uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }
  uint32_t RefCount() const { return count_; }

 protected:
  virtual ~RefCounted() = default;

 private:
  uint32_t count_ = 1;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) : p_(o.get()) {
    if (p_) p_->AddRef();
  }
  ~Ref() { reset(); }

  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  // Takes over the reference a fresh object was born with.
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }

  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}
