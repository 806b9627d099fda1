/*
 * Resizes a byte array, doubling to make repeated growth cheap.
 */
#include "core/memory/data_buffer.h"

#include <cstring>

#include "core/memory/guarded_new.h"

bool DataBuffer::Resize(uint64_t n) {
  if (capacity < n) {
    // The first test keeps the doubling from wrapping. Capacity 10 becomes 20 for n = 12.
    const uint64_t grown = capacity > UINT64_MAX / 2 || 2 * capacity < n ? n : 2 * capacity;
    uint8_t* block = GuardedNewArray<uint8_t>(grown);
    if (!block)
      return false;
    if (size > 0)
      memcpy(block, data, size);
    delete[] data;
    data = block;
    capacity = grown;
  }
  size = n;
  return true;
}
