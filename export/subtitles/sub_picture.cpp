#include "export/subtitles/sub_picture.h"

#include <algorithm>

namespace {

// Largest run one code carries; longer runs that do not end the row are cut.
constexpr int32_t kLongestRun = 255;
// Runs from this length on that reach the row's end are coded as "to the end of the line".
constexpr int32_t kEndOfLineRun = 64;
// Field rows begin right after the size and control-offset words.
constexpr int32_t kTopFieldOffset = 4;
// The display area's coordinates are 12-bit.
constexpr int32_t kLargestCoordinate = 0xFFF;
// What the capacity rule adds to the pixel count: the header and control sequence.
constexpr int64_t kCapacitySlack = 21;

constexpr uint8_t kCommandForcedStart = 0x00;
constexpr uint8_t kCommandPalette = 0x03;
constexpr uint8_t kCommandContrast = 0x04;
constexpr uint8_t kCommandDisplayArea = 0x05;
constexpr uint8_t kCommandFieldOffsets = 0x06;
constexpr uint8_t kCommandStopDisplay = 0x02;
constexpr uint8_t kCommandEnd = 0xFF;
// A sequence's delay counts units of 1024 ticks of the 90 kHz clock.
constexpr int64_t kDelayTicksPerMs = 90;
constexpr int64_t kDelayUnit = 1024;
constexpr uint8_t kPadByte = 0xFF;

// Pixel value p is coded as colour 3 - p. Each colour shows palette entry p, the grey level of its
// value, so the palette command names the entries of colours 3, 2, 1, 0 in turn: 0, 1, 2, 3.
constexpr uint8_t kPaletteHigh = 0x01;
constexpr uint8_t kPaletteLow = 0x23;
// The contrast (opacity 0-15) of colours 3, 2, 1, 0: value 0 (colour 3) is the transparent
// background, so that a cleared bitmap shows nothing over the picture; values 1-3 are opaque ink.
constexpr uint8_t kContrastHigh = 0x0F;
constexpr uint8_t kContrastLow = 0xFF;

// Nibbles packed high first into a bounded buffer.
class NibbleWriter {
 public:
  NibbleWriter(uint8_t* out, int32_t room) : out_(out), room_(room) {}

  void Put(uint32_t nibble) {
    if (high_) {
      if (used_ >= room_) {
        overflow_ = true;
        return;
      }
      out_[used_++] = uint8_t((nibble & 0xF) << 4);
    } else if (used_ > 0) {
      out_[used_ - 1] |= uint8_t(nibble & 0xF);
    }
    high_ = !high_;
  }
  void PutNibbles(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
      Put(value >> (4 * i));
  }
  // Completes a half-filled byte with a zero nibble.
  void AlignToByte() {
    if (!high_)
      Put(0);
  }
  int32_t Used() const { return used_; }
  bool Overflowed() const { return overflow_; }

 private:
  uint8_t* out_;
  int32_t room_;
  int32_t used_ = 0;
  bool high_ = true;
  bool overflow_ = false;
};

void PutRun(NibbleWriter* writer, int32_t run, uint32_t colour, bool reachesEnd) {
  if (run >= kEndOfLineRun && reachesEnd) {
    writer->PutNibbles(colour, 4);
    return;
  }
  const uint32_t code = uint32_t(run) << 2 | colour;
  if (run < 4)
    writer->PutNibbles(code, 1);
  else if (run < 16)
    writer->PutNibbles(code, 2);
  else if (run < 64)
    writer->PutNibbles(code, 3);
  else
    writer->PutNibbles(code, 4);
}

// Writes `value` big-endian at `at`.
void PutWord(uint8_t* at, int32_t value) {
  at[0] = uint8_t(value >> 8);
  at[1] = uint8_t(value);
}

}  // namespace

int32_t EncodeSubPictureRows(uint8_t* cursor,
                             int32_t room,
                             const uint8_t* pixels,
                             int32_t pitch,
                             int32_t width,
                             int32_t rows) {
  NibbleWriter writer(cursor, room);
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* row = pixels + int64_t(r) * pitch;
    for (int32_t x = 0; x < width;) {
      const uint8_t value = row[x] & 3;
      int32_t run = 1;
      while (x + run < width && (row[x + run] & 3) == value)
        ++run;
      const bool reachesEnd = x + run == width;
      if (!(reachesEnd && run >= kEndOfLineRun) && run > kLongestRun)
        run = kLongestRun;
      PutRun(&writer, run, 3u - value, x + run == width);
      x = reachesEnd && run >= kEndOfLineRun ? width : x + run;
    }
    writer.AlignToByte();
    if (writer.Overflowed())
      return -1;
  }
  return writer.Used();
}

int32_t EncodeSubPicture(uint8_t* buffer,
                         int32_t capacity,
                         const SubPictureRect* rects,
                         int32_t rectCount,
                         int64_t displayMs) {
  if (!buffer || !rects || rectCount != 1 || !rects[0].pixels)
    return -1;
  const SubPictureRect& rect = rects[0];
  if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.pitch < rect.width ||
      rect.x + rect.width - 1 > kLargestCoordinate || rect.y + rect.height - 1 > kLargestCoordinate)
    return -1;
  if (int64_t(rect.width) * rect.height / 2 + kCapacitySlack > capacity)
    return -1;
  const int32_t fieldRows = rect.height / 2;
  const int32_t fieldPitch = rect.pitch * 2;
  int32_t length = kTopFieldOffset;
  const int32_t top = EncodeSubPictureRows(buffer + length, capacity - length, rect.pixels,
                                           fieldPitch, rect.width, fieldRows);
  if (top < 0)
    return -1;
  length += top;
  const int32_t bottomOffset = length;
  const int32_t bottom =
      EncodeSubPictureRows(buffer + length, capacity - length, rect.pixels + rect.pitch, fieldPitch,
                           rect.width, fieldRows);
  if (bottom < 0)
    return -1;
  length += bottom;

  const int32_t x1 = rect.x, x2 = rect.x + rect.width - 1;
  const int32_t y1 = rect.y, y2 = rect.y + rect.height - 1;
  const int32_t control = length;
  // With a display time a second sequence follows the first and ends the display; without one
  // the first is the last, and the sub-picture shows until the next one.
  constexpr int32_t kFirstSequenceBytes = 24;
  const bool stops = displayMs >= 0;
  const int32_t next = stops ? control + kFirstSequenceBytes : control;
  const int64_t delay =
      std::min<int64_t>((displayMs * kDelayTicksPerMs + kDelayUnit - 1) / kDelayUnit, 0xFFFF);
  const uint8_t stop[] = {
      uint8_t(delay >> 8), uint8_t(delay),      uint8_t(next >> 8),
      uint8_t(next),       kCommandStopDisplay, kCommandEnd,
  };
  const uint8_t sequence[kFirstSequenceBytes] = {
      0x00,
      0x00,
      uint8_t(next >> 8),
      uint8_t(next),
      kCommandForcedStart,
      kCommandPalette,
      kPaletteHigh,
      kPaletteLow,
      kCommandContrast,
      kContrastHigh,
      kContrastLow,
      kCommandDisplayArea,
      uint8_t(x1 >> 4),
      uint8_t(((x1 << 4) | ((x2 >> 8) & 0xF)) & 0xFF),
      uint8_t(x2 & 0xFF),
      uint8_t(y1 >> 4),
      uint8_t(((y1 << 4) | ((y2 >> 8) & 0xF)) & 0xFF),
      uint8_t(y2 & 0xFF),
      kCommandFieldOffsets,
      0x00,
      uint8_t(kTopFieldOffset),
      uint8_t(bottomOffset >> 8),
      uint8_t(bottomOffset),
      kCommandEnd,
  };
  const int32_t stopBytes = stops ? int32_t(sizeof stop) : 0;
  const int32_t unit = length + int32_t(sizeof sequence) + stopBytes + 1;  // room for a pad byte
  if (unit > capacity || unit > 0xFFFF)
    return -1;
  for (uint8_t byte : sequence)
    buffer[length++] = byte;
  for (int32_t i = 0; i < stopBytes; ++i)
    buffer[length++] = stop[i];
  if (length & 1)
    buffer[length++] = kPadByte;
  PutWord(buffer, length);
  PutWord(buffer + 2, control);
  if (int64_t(length) + int64_t(rect.width) * rect.height / 2 + kCapacitySlack > capacity)
    return -1;
  return length;
}
