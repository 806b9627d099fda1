#pragma once

#include <cstdint>

// The window system's UTF-16 text buffer: `data` holds `length` units and a 0 unit after them in
// `capacity` allocated units; `data` is null until the first Reserve. Owned by whoever holds it;
// not thread-safe. Copies allocate, moves take the buffer over.
class LWideString {
 public:
  uint16_t* data = nullptr;
  uint64_t length = 0;
  uint64_t capacity = 0;

  LWideString() = default;
  LWideString(const LWideString& other);
  LWideString(LWideString&& other) noexcept;
  LWideString& operator=(const LWideString& other);
  LWideString& operator=(LWideString&& other) noexcept;
  ~LWideString();

  // Grows the buffer to `n` units, keeping the `length` units it holds and writing a 0 unit after
  // them; nothing when `capacity` is already at least n. Never shrinks. False (the string
  // unchanged) when the allocation guard refuses the buffer.
  [[nodiscard]] bool Reserve(uint64_t n);
  // Empties the text, keeping the buffer.
  void Empty() {
    length = 0;
    if (data)
      data[0] = 0;
  }
  // Replaces the text with `count` units of `units` (a 0 unit is written after them).
  void Assign(const uint16_t* units, uint64_t count);
  // The units, never null: an empty string reads as a lone 0 unit.
  const uint16_t* Units() const;
};
