#pragma once

#include <cstdint>

// A resizable owned byte array: `count` bytes in use out of `capacity`. Its blocks come from the
// allocation guard, so a resize can fail when memory is short. Owned by one user; not thread-safe.
class Buffer {
 public:
  uint8_t* data = nullptr;
  uint64_t count = 0;
  uint64_t capacity = 0;

  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { delete[] data; }

  // Moves the bytes to a block of `newCapacity` bytes (none for 0), keeping the first
  // min(count, newCapacity) of them; nothing happens when the capacity is unchanged. When the new
  // block cannot be had, the buffer keeps its old block and contents and false is returned.
  [[nodiscard]] bool Resize(uint64_t newCapacity);
};
