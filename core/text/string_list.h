#pragma once

#include <cstdint>

#include "platform/check/check.h"

// An owned list of separately allocated NUL-terminated strings. Once the item array exists, the
// slot after the last item is always null, so `items` can be handed on as an argument vector.
template <typename C>
class LStringListTemplate {
 public:
  C** items = nullptr;
  uint64_t count = 0;
  uint64_t capacity = 0;

  LStringListTemplate() = default;
  LStringListTemplate(const LStringListTemplate&) = delete;
  LStringListTemplate& operator=(const LStringListTemplate&) = delete;
  ~LStringListTemplate();

  // Appends a new buffer of `size` bytes whose first byte is NUL and returns it to be filled; null
  // (the list unchanged) when the allocation guard refuses the buffer or a larger item array.
  [[nodiscard]] C* AddBuffer(uint64_t size);
  // Appends a copy of text; null when refused, as AddBuffer.
  C* Add(const C* text);
  // Frees every item and keeps the array.
  void Clear();

  const C* operator[](uint64_t i) const {
    TARVEL_CHECK(i < count);
    return items[i];
  }
};

using LStringList = LStringListTemplate<char>;

extern template class LStringListTemplate<char>;
