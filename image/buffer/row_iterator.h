#pragma once

#include <cstdint>

// A walk over the rows of one plane: {first row, last row, current row, stride}. A user visits
// `current` while HasRow() and steps with Next(). An all-zero iterator visits nothing; it is what
// a buffer without memory, or a plane without rows or stride, gives.
//
//   for (LRowIterator rows = buffer.GetMainPlaneRows(0); rows.HasRow(); rows.Next())
//     memset(rows.current, 0, rowBytes);
template <typename Byte>
struct LRowIteratorOf {
  Byte* first = nullptr;
  Byte* last = nullptr;
  Byte* current = nullptr;
  uint64_t stride = 0;

  bool HasRow() const { return current != nullptr && current >= first && current <= last; }
  // Steps to the next row; past the last row the iterator has no row.
  void Next() {
    if (current == nullptr || current >= last || stride == 0)
      current = nullptr;
    else
      current += stride;
  }
};

using LRowIterator = LRowIteratorOf<uint8_t>;             // writing
using LConstRowIterator = LRowIteratorOf<const uint8_t>;  // reading
