#pragma once

#include <cstdint>
#include <new>

// The allocation guard as the containers and strings of core/text use it: every growth asks the
// guard first and gives null on refusal or failure, never an exception and never an abort.

// True when the guard lets a block of `byteCount` bytes be attempted (core/memory/memory.h).
bool IsAllocationAllowed(uint64_t byteCount);

// `count` value-initialised elements of T, or null when the guard refuses them, the size
// overflows or the allocation fails. Freed with delete[].
template <typename T>
T* GuardedNewArray(uint64_t count) {
  if (count > UINT64_MAX / sizeof(T) || !IsAllocationAllowed(count * sizeof(T)))
    return nullptr;
  return new (std::nothrow) T[count]();
}

// GuardedNewArray for a buffer that is written before it is read: the elements are
// default-initialised, so that a large block's pages are not all touched at once.
template <typename T>
T* GuardedNewArrayForOverwrite(uint64_t count) {
  if (count > UINT64_MAX / sizeof(T) || !IsAllocationAllowed(count * sizeof(T)))
    return nullptr;
  return new (std::nothrow) T[count];
}
