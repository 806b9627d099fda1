#pragma once

#include <cstdint>
#include <memory>
#include <new>

// A ring of `capacity` elements with a read and a write index; one slot stays empty so that a
// full ring differs from an empty one. No locking: the owner guards it.
template <typename T>
class LRingBufferThreadUnsafe {
 public:
  // False when the memory cannot be had.
  [[nodiscard]] bool Allocate(uint64_t elements) {
    data.reset(new (std::nothrow) T[elements]);
    capacity = data ? elements : 0;
    readIndex = writeIndex = 0;
    return data != nullptr;
  }
  uint64_t Queued() const {
    return writeIndex >= readIndex ? writeIndex - readIndex : capacity - readIndex + writeIndex;
  }
  uint64_t Free() const { return capacity == 0 ? 0 : capacity - 1 - Queued(); }
  // Appends as much of `in` as fits; returns how many.
  uint64_t Write(const T* in, uint64_t count) {
    if (count > Free())
      count = Free();
    for (uint64_t i = 0; i < count; ++i) {
      data[writeIndex] = in[i];
      writeIndex = writeIndex + 1 == capacity ? 0 : writeIndex + 1;
    }
    return count;
  }
  // Takes up to `count` elements into `out`; returns how many.
  uint64_t Read(T* out, uint64_t count) {
    if (count > Queued())
      count = Queued();
    for (uint64_t i = 0; i < count; ++i) {
      out[i] = data[readIndex];
      readIndex = readIndex + 1 == capacity ? 0 : readIndex + 1;
    }
    return count;
  }

  uint64_t capacity = 0;
  std::unique_ptr<T[]> data;
  uint64_t readIndex = 0;
  uint64_t writeIndex = 0;
};
