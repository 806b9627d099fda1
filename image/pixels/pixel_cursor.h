#pragma once

#include <cstdint>

#include "image/pixels/pixel_access.h"

class LImageBuffer;

// A walk over the pixels of a buffer's main plane, or of a rectangle of it, in one of eight
// orientations; the image codecs read and write their pixels through it. Orientation (where the
// walk starts, the direction along a walk row, the direction to the next walk row):
//   0 top-left, right, down      4 top-left, down, right
//   1 top-right, down, left      5 bottom-left, right, up
//   2 bottom-right, left, up     6 bottom-right, up, left
//   3 bottom-left, up, right     7 top-right, left, down
// Codes of 8 or more do not move (every step is zero). A cursor over an invalid buffer, or over a
// rectangle that is empty or not inside the buffer, has nothing to visit. The buffer must outlive
// the cursor and keep its store.
class PixelCursor {
 public:
  // Pixels in the walk (width x height of the region), 0 when there is nothing to visit.
  int64_t GetCount() const { return count_; }
  // Pixels not yet visited.
  int64_t GetRemaining() const { return count_ - index_; }

 protected:
  PixelCursor() = default;
  // Sets the walk up over `plane` (null: nothing to visit).
  void Start(uint8_t* plane,
             const LImageBuffer& buffer,
             int32_t x,
             int32_t y,
             int32_t width,
             int32_t height,
             uint32_t orientation);
  // The address of the next pixel, then steps past it; null when the walk is finished.
  uint8_t* Advance();

 private:
  uint8_t* plane_ = nullptr;
  int64_t count_ = 0;
  int64_t walkRowLength_ = 0;
  int64_t adjustment_ = 0;  // row step - pixel step x walk-row length
  int64_t pixelStep_ = 0;
  int64_t rowStep_ = 0;
  int64_t index_ = 0;
  int64_t offset_ = 0;  // of the next pixel, from the plane's first byte
  int64_t positionInRow_ = 0;
};

// Reads colours in walk order with the format's reader.
class PixelReader : public PixelCursor {
 public:
  PixelReader(const LImageBuffer& buffer, uint32_t orientation);
  PixelReader(const LImageBuffer& buffer,
              int32_t x,
              int32_t y,
              int32_t width,
              int32_t height,
              uint32_t orientation);

  // The next colour; 0xFFFF00FF when the walk is finished or there is nothing to visit.
  uint32_t Read();

 private:
  PixelReadFunction read_;
};

// Writes colours in walk order with the format's writer; the buffer's memory is made sure of
// (EnsureStore) first.
class PixelWriter : public PixelCursor {
 public:
  PixelWriter(LImageBuffer& buffer, uint32_t orientation);
  PixelWriter(LImageBuffer& buffer,
              int32_t x,
              int32_t y,
              int32_t width,
              int32_t height,
              uint32_t orientation);

  // Writes the next pixel; false when the walk is finished.
  bool Write(uint32_t colour);

 private:
  PixelWriteFunction write_;
};

// Reads up to `n` colours into `out`; returns how many it read (0 for n < 1 or a finished walk).
int ReadPixels(PixelReader& cursor, uint32_t* out, int n);
