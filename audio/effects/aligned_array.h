#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/memory/memory.h"

// An owned array of trivially copyable values whose first element sits on a 16-byte boundary, as
// the FFT and its work arrays want. The block is taken through the allocation guard (count x size
// + 16 bytes, rounded up to the boundary), so a refused allocation leaves the array empty instead
// of crashing. New contents are zeroed. Owned by value; one thread at a time.
template <typename T>
class LAlignedArray {
 public:
  static constexpr uintptr_t kAlignment = 16;

  LAlignedArray() = default;
  LAlignedArray(const LAlignedArray&) = delete;
  LAlignedArray& operator=(const LAlignedArray&) = delete;
  LAlignedArray(LAlignedArray&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)), data_(std::exchange(other.data_, nullptr)) {}
  LAlignedArray& operator=(LAlignedArray&& other) noexcept {
    if (this != &other) {
      delete[] block_;
      block_ = std::exchange(other.block_, nullptr);
      data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
  }
  ~LAlignedArray() { delete[] block_; }

  // Replaces the contents with `count` zeroed values; false (and empty) when the memory is refused.
  [[nodiscard]] bool Allocate(uint64_t count) {
    Reset();
    if (count > (UINT64_MAX - kAlignment) / sizeof(T))
      return false;
    const uint64_t bytes = count * sizeof(T);
    block_ = NewArrayNoThrow(bytes + kAlignment);
    if (!block_)
      return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block_);
    data_ = reinterpret_cast<T*>((address + kAlignment - 1) & ~(kAlignment - 1));
    std::memset(static_cast<void*>(data_), 0, bytes);
    return true;
  }
  void Reset() {
    delete[] block_;
    block_ = nullptr;
    data_ = nullptr;
  }

  bool IsAllocated() const { return data_ != nullptr; }
  T* Data() const { return data_; }
  T& operator[](uint64_t i) const { return data_[i]; }

 private:
  uint8_t* block_ = nullptr;
  T* data_ = nullptr;
};
