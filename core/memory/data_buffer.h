#pragma once

#include <cstdint>

// A byte buffer that grows by doubling: `size` bytes in use out of `capacity`. Owned by one user;
// its block comes from the allocation guard.
struct DataBuffer {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t capacity = 0;

  DataBuffer() = default;
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;
  ~DataBuffer() { delete[] data; }

  // Sets the size to `n`. When the capacity is below `n` it first grows to max(2 x capacity, n),
  // keeping the contents; when that block cannot be had nothing changes and the result is false.
  [[nodiscard]] bool Resize(uint64_t n);
};
