/*
 * Grows an array of owned strings. Add goes through AddBuffer, which makes the room, allocates the
 * item and keeps the null slot after the last one; Clear frees the items but leaves the array for
 * reuse.
 */
#include "core/text/string_list.h"

#include <cstring>

#include "core/memory/guarded_new.h"

template <typename C>
LStringListTemplate<C>::~LStringListTemplate() {
  Clear();
  delete[] items;
}

template <typename C>
C* LStringListTemplate<C>::AddBuffer(uint64_t size) {
  // Capacity runs 0, 7, 63: at 7 items, 8 * 7 + 8 = 64 slots are requested, one of them for the
  // null.
  if (count == capacity) {
    // Room for 8 * count + 7 items and the terminating null slot.
    C** grown = GuardedNewArray<C*>(8 * count + 8);
    if (!grown)
      return nullptr;
    for (uint64_t i = 0; i < count; ++i)
      grown[i] = items[i];
    delete[] items;
    items = grown;
    capacity = 8 * count + 7;
  }
  C* buffer = GuardedNewArray<C>(size ? size : 1);
  if (!buffer)
    return nullptr;
  buffer[0] = 0;
  items[count++] = buffer;
  items[count] = nullptr;
  return buffer;
}

template <typename C>
C* LStringListTemplate<C>::Add(const C* text) {
  uint64_t n = text ? strlen(text) : 0;
  C* buffer = AddBuffer(n + 1);
  if (!buffer)
    return nullptr;
  // Null or empty text needs no copy, as AddBuffer has already stored the NUL.
  if (n)
    memcpy(buffer, text, n + 1);
  return buffer;
}

template <typename C>
void LStringListTemplate<C>::Clear() {
  for (uint64_t i = 0; i < count; ++i)
    delete[] items[i];
  count = 0;
  if (items)
    items[0] = nullptr;
}

template class LStringListTemplate<char>;
