#pragma once

#include <cstdint>
#include <new>

#include "core/memory/memory.h"

// Guarded allocations for large audio and cache buffers. Each request passes the allocation guard
// of core/memory/memory.h (small blocks always tried, large ones refused when they exceed half of
// the available memory) and gives null on refusal or failure, never an exception. A size that
// overflows is refused. Blocks are freed with delete[]. Any thread may call these.

// Bytes of one block of AllocBlocks256K.
inline constexpr uint64_t kBlock256KBytes = 262144;

// A block of `n` bytes.
uint8_t* AllocBytes(uint64_t n);

// `count` blocks of kBlock256KBytes bytes in one allocation.
uint8_t* AllocBlocks256K(uint64_t count);

// An array of `count` elements of 8 bytes each (double, int64_t, ...).
template <typename T>
T* AllocArray8(uint64_t count) {
  static_assert(sizeof(T) == 8, "AllocArray8 is for 8-byte elements");
  if (count > UINT64_MAX / sizeof(T) || !IsAllocationAllowed(count * sizeof(T)))
    return nullptr;
  return new (std::nothrow) T[count];
}
