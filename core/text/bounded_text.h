#pragma once

#include <cstdint>

// A fixed-size output target for the formatter and the JSON escaper: characters are stored into a
// caller-owned buffer while `length` < `limit` and dropped after that, while the writer goes on
// consuming its input. `length` therefore never passes `limit`, and it is the count of characters
// kept. Nothing here writes a NUL: the caller reserves one byte beyond `limit` and terminates.
// Plain data, owned and used by one thread at a time.
struct BoundedText {
  char* buffer = nullptr;
  uint64_t length = 0;
  uint64_t limit = 0;

  void PushChar(char c) {
    if (length < limit)
      buffer[length++] = c;
  }
};
