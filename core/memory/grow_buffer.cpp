#include "core/memory/grow_buffer.h"

#include <cstring>

#include "core/memory/memory.h"

namespace {
constexpr float kGrowthFactor = 1.5f;
// 2^64 as a float: products at or above it do not fit in 64 bits.
constexpr float kTwoTo64 = 18446744073709551616.0f;
}  // namespace

bool GrowBuffer::Grow(uint64_t needed) {
  const float grown = static_cast<float>(capacity) * kGrowthFactor;
  uint64_t newCapacity = grown < kTwoTo64 ? static_cast<uint64_t>(grown) : needed;
  if (newCapacity < needed)
    newCapacity = needed;
  uint8_t* block = NewArrayNoThrow(newCapacity);
  if (!block)
    return false;
  if (holder->size > 0)
    memcpy(block, holder->data, holder->size);
  delete[] holder->data;
  holder->data = block;
  capacity = newCapacity;
  return true;
}

uint64_t GrowBuffer::Append(const void* bytes, uint64_t count) {
  if (!bytes || !holder || count == 0)
    return 0;
  if (count > UINT64_MAX - position)
    return 0;
  const uint64_t end = position + count;
  if (end > capacity && !Grow(end))
    return 0;
  // A position set beyond the bytes written leaves a gap: fill it with zeros rather than whatever
  // the block held.
  if (position > holder->size)
    memset(holder->data + holder->size, 0, position - holder->size);
  memcpy(holder->data + position, bytes, count);
  position = end;
  if (holder->size < position)
    holder->size = position;
  return count;
}
