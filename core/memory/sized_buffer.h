#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/memory/memory.h"

// A byte or sample buffer {data, size, capacity} that grows under the allocation guard: `size`
// elements are in use out of `capacity`. Owned by one user; not thread-safe.
template <typename T>
class LSizedBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved with memcpy");

 public:
  T* data = nullptr;
  uint64_t size = 0;
  uint64_t capacity = 0;

  LSizedBuffer() = default;
  LSizedBuffer(const LSizedBuffer&) = delete;
  LSizedBuffer& operator=(const LSizedBuffer&) = delete;
  ~LSizedBuffer() { delete[] data; }

  // Makes the size n. When n exceeds the capacity, the capacity first grows to the larger of twice
  // the capacity and n, keeping the elements in use. When that storage cannot be had, nothing
  // changes and false is returned.
  [[nodiscard]] bool SetSize(uint64_t n) {
    if (n != size && n > capacity && !Grow(capacity * 2 > n ? capacity * 2 : n))
      return false;
    size = n;
    return true;
  }

  // SetSize; when no storage could be had, the size becomes 0.
  void SetSizeOrEmpty(uint64_t n) {
    if (!SetSize(n))
      size = 0;
  }

 private:
  [[nodiscard]] bool Grow(uint64_t newCapacity) {
    if (newCapacity > UINT64_MAX / sizeof(T) || !IsAllocationAllowed(newCapacity * sizeof(T)))
      return false;
    T* grown = new (std::nothrow) T[newCapacity];
    if (!grown)
      return false;
    if (size)
      memcpy(grown, data, size * sizeof(T));
    delete[] data;
    data = grown;
    capacity = newCapacity;
    return true;
  }
};

// A buffer with a 64-bit stream position: where the bytes in `buffer` were read from.
struct LPositionedBuffer {
  int64_t position = 0;
  LSizedBuffer<uint8_t> buffer;

  // Back to the start: position 0 and an empty buffer (its storage is kept).
  void Reset() {
    position = 0;
    buffer.size = 0;
  }
};
