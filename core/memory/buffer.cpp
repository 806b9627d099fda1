/*
 * Moves a byte array to a block of exactly the requested capacity.
 */
#include "core/memory/buffer.h"

#include <cstring>

#include "core/memory/memory.h"

bool Buffer::Resize(uint64_t newCapacity) {
  if (newCapacity == capacity)
    return true;
  uint8_t* block = nullptr;
  if (newCapacity > 0) {
    block = NewArrayNoThrow(newCapacity);
    if (!block)
      return false;
  }
  // Trimmed only once the new block exists, so a refusal loses nothing.
  if (count > newCapacity)
    count = newCapacity;
  if (count > 0)
    memcpy(block, data, count);
  delete[] data;
  data = block;
  capacity = newCapacity;
  return true;
}
