#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

// Owning pointer: deletes its object when it lets go. Move-only.
template <typename T>
class LPtr {
 public:
  LPtr() = default;
  explicit LPtr(T* object) : object_(object) {}
  LPtr(LPtr&& other) noexcept : object_(other.Detach()) {}
  LPtr& operator=(LPtr&& other) noexcept {
    Reset(other.Detach());
    return *this;
  }
  LPtr(const LPtr&) = delete;
  LPtr& operator=(const LPtr&) = delete;
  ~LPtr() { delete object_; }

  void Reset(T* object = nullptr) {
    T* old = std::exchange(object_, object);
    delete old;
  }
  // Gives up ownership without deleting.
  T* Detach() { return std::exchange(object_, nullptr); }
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// Base of reference-counted objects: the count lives in the object and changes atomically, so
// handles may be copied and dropped on any thread. A new object starts with one reference, owned by
// whoever created it (LCountedPtr::Adopt takes it over).
class LRefCounted {
 public:
  void AddRef() const { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete this;
  }
  int32_t RefCount() const { return refs_.load(std::memory_order_acquire); }

 protected:
  LRefCounted() = default;
  virtual ~LRefCounted() = default;
  LRefCounted(const LRefCounted&) = delete;
  LRefCounted& operator=(const LRefCounted&) = delete;

 private:
  mutable std::atomic<int32_t> refs_{1};
};

// Shared pointer to an object that brings its own count (AddRef and Release, as LRefCounted gives).
template <typename T>
class LCountedPtr {
 public:
  LCountedPtr() = default;
  // Shares `object`: takes a new reference.
  explicit LCountedPtr(T* object) : object_(object) {
    if (object_)
      object_->AddRef();
  }
  // Takes over the creator's reference of a new object without adding one.
  static LCountedPtr Adopt(T* object) {
    LCountedPtr p;
    p.object_ = object;
    return p;
  }
  LCountedPtr(const LCountedPtr& other) : LCountedPtr(other.object_) {}
  LCountedPtr(LCountedPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <typename U>
  LCountedPtr(const LCountedPtr<U>& other) : LCountedPtr(other.Get()) {}
  LCountedPtr& operator=(LCountedPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~LCountedPtr() {
    if (object_)
      object_->Release();
  }

  void Reset() { LCountedPtr().Swap(*this); }
  void Swap(LCountedPtr& other) noexcept { std::swap(object_, other.object_); }
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const LCountedPtr& other) const { return object_ == other.object_; }

 private:
  T* object_ = nullptr;
};

// Makes a new counted object of type T and hands back the one pointer that owns it.
template <typename T, typename... Args>
LCountedPtr<T> MakeCounted(Args&&... args) {
  return LCountedPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}
