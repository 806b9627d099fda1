#pragma once

#include <cstdint>

// One subtitle rectangle of a sub-picture: its place in the frame and, for bitmap subtitles, its
// 8-bit pixels (values 0-3, `pitch` bytes from one row to the next). Text subtitles have none.
struct SubPictureRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* pixels = nullptr;
  int32_t pitch = 0;
};

// Run-length codes `rows` rows of `width` pixels (`pitch` bytes apart) into `cursor`, which holds
// `room` bytes: each pixel p as colour 3 - p (only its low two bits count), runs as the nibble
// codes of DVD sub-pictures, every row padded to a whole byte. The number of bytes written, or -1
// when they would not fit.
int32_t EncodeSubPictureRows(uint8_t* cursor,
                             int32_t room,
                             const uint8_t* pixels,
                             int32_t pitch,
                             int32_t width,
                             int32_t rows);

// Writes one DVD sub-picture unit for the single rectangle of `rects` into `buffer`: size and
// control offset, the top field (even rows) and the bottom field (odd rows), then the control
// sequence that starts the display (forced start, palette, contrast, display area, field
// addresses) and, with a `displayMs` of 0 or more, one that stops it that long after (rounded up
// to the sequence clock's 1024/90 ms, at most about 745 s); without one the sub-picture shows
// until the next. Value 0 is the transparent background, values 1-3 opaque ink, each in the grey
// level of its palette entry. The unit's length (made even), or -1 without exactly one rectangle
// with pixels, for an empty or oversized rectangle, or when length + width x height / 2 + 21
// exceeds `capacity`. Nothing is written past `capacity` bytes.
int32_t EncodeSubPicture(uint8_t* buffer,
                         int32_t capacity,
                         const SubPictureRect* rects,
                         int32_t rectCount,
                         int64_t displayMs = -1);
