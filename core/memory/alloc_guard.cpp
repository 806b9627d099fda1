/*
 * Passes byte requests to NewArrayNoThrow, first refusing block counts whose size in bytes would
 * wrap.
 */
#include "core/memory/alloc_guard.h"

uint8_t* AllocBytes(uint64_t n) {
  return NewArrayNoThrow(n);
}

uint8_t* AllocBlocks256K(uint64_t count) {
  if (count > UINT64_MAX / kBlock256KBytes)
    return nullptr;
  return NewArrayNoThrow(count * kBlock256KBytes);
}
