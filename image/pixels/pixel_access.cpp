/*
 * Converts single pixels between their stored bytes and a 0xAARRGGBB colour word. Two selectors
 * map a format id to a plain function pointer, so a caller chooses once and then calls it per
 * pixel. The functions keep no state and check no bounds: the address must have room for the whole
 * pixel.
 */
#include "image/pixels/pixel_access.h"

#include "image/format/pixel_formats.h"
#include "image/pixels/channel_expand.h"

namespace {

// Each channel must be at most 255, or it would spill into its neighbour.
uint32_t Word(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
uint32_t Alpha(uint32_t colour) {
  return colour >> 24;
}
uint32_t Red(uint32_t colour) {
  return (colour >> 16) & 0xFF;
}
uint32_t Green(uint32_t colour) {
  return (colour >> 8) & 0xFF;
}
uint32_t Blue(uint32_t colour) {
  return colour & 0xFF;
}
// Assembling the word from bytes, low byte first, works on any host byte order and at odd
// addresses.
uint32_t Load16(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
void Store16(uint8_t* p, uint32_t word) {
  p[0] = uint8_t(word);
  p[1] = uint8_t(word >> 8);
}

uint32_t ReadBgra32(const uint8_t* p) {
  return Word(p[3], p[2], p[1], p[0]);
}
void WriteBgra32(uint8_t* p, uint32_t c) {
  p[0] = uint8_t(Blue(c));
  p[1] = uint8_t(Green(c));
  p[2] = uint8_t(Red(c));
  p[3] = uint8_t(Alpha(c));
}

uint32_t ReadBgr24(const uint8_t* p) {
  return Word(0xFF, p[2], p[1], p[0]);
}
void WriteBgr24(uint8_t* p, uint32_t c) {
  p[0] = uint8_t(Blue(c));
  p[1] = uint8_t(Green(c));
  p[2] = uint8_t(Red(c));
}

// Red needs no mask because Load16 returns only 16 bits. A 5-bit 3 widens to (3 x 255 + 15) / 31 =
// 25.
uint32_t ReadRgb565(const uint8_t* p) {
  const uint32_t w = Load16(p);
  return Word(0xFF, ExpandChannelRounded(w >> 11, 5), ExpandChannelRounded((w >> 5) & 0x3F, 6),
              ExpandChannelRounded(w & 0x1F, 5));
}
// Narrowing drops the low bits without rounding: 25 >> 3 gives back the 3 that was read as 25.
void WriteRgb565(uint8_t* p, uint32_t c) {
  Store16(p, ((Red(c) >> 3) << 11) | ((Green(c) >> 2) << 5) | (Blue(c) >> 3));
}

// Leaves alpha at 0 so that each reader can OR in its own.
uint32_t Rgb555Channels(uint32_t w) {
  return Word(0, ExpandChannelRounded((w >> 10) & 0x1F, 5),
              ExpandChannelRounded((w >> 5) & 0x1F, 5), ExpandChannelRounded(w & 0x1F, 5));
}
uint32_t ReadArgb1555(const uint8_t* p) {
  const uint32_t w = Load16(p);
  return Rgb555Channels(w) | ((w & 0x8000) ? 0xFF000000u : 0);
}
uint32_t ReadRgb555(const uint8_t* p) {
  return Rgb555Channels(Load16(p)) | 0xFF000000u;
}
// Alpha shrinks to its top bit: 0x80 and above store 1, 0x7F and below store 0.
void WriteArgb1555(uint8_t* p, uint32_t c) {
  Store16(
      p, ((Alpha(c) >> 7) << 15) | ((Red(c) >> 3) << 10) | ((Green(c) >> 3) << 5) | (Blue(c) >> 3));
}

uint32_t ReadRgba32(const uint8_t* p) {
  return Word(p[3], p[0], p[1], p[2]);
}
void WriteRgba32(uint8_t* p, uint32_t c) {
  p[0] = uint8_t(Red(c));
  p[1] = uint8_t(Green(c));
  p[2] = uint8_t(Blue(c));
  p[3] = uint8_t(Alpha(c));
}

uint32_t ReadRgb24(const uint8_t* p) {
  return Word(0xFF, p[0], p[1], p[2]);
}
void WriteRgb24(uint8_t* p, uint32_t c) {
  p[0] = uint8_t(Red(c));
  p[1] = uint8_t(Green(c));
  p[2] = uint8_t(Blue(c));
}

// The byte is passed through as the low 8 bits, with no palette or grey expansion; alpha reads as
// 0.
uint32_t ReadByte(const uint8_t* p) {
  return p[0];
}
void WriteByte(uint8_t* p, uint32_t c) {
  p[0] = uint8_t(c);
}

uint32_t ReadMissing(const uint8_t*) {
  return kMissingPixelColour;
}
// Gives formats that cannot be written a callable function, so the selector never returns null.
void WriteNothing(uint8_t*, uint32_t) {}

}  // namespace

PixelReadFunction GetPixelReadFunction(int32_t formatId) {
  switch (formatId) {
    case kImageFormatBgra32:
      return ReadBgra32;
    case kImageFormatBgr24:
      return ReadBgr24;
    case kImageFormatRgb565:
      return ReadRgb565;
    case kImageFormatArgb1555:
      return ReadArgb1555;
    case kImageFormatRgb555:
      return ReadRgb555;
    case kImageFormatRgba32:
      return ReadRgba32;
    case kImageFormatRgb24:
      return ReadRgb24;
    case kImageFormat8Bit:
      return ReadByte;
    default:
      return ReadMissing;
  }
}

PixelWriteFunction GetPixelWriteFunction(int32_t formatId) {
  switch (formatId) {
    case kImageFormatBgra32:
      return WriteBgra32;
    case kImageFormatBgr24:
      return WriteBgr24;
    case kImageFormatRgb565:
      return WriteRgb565;
    // Both 15-bit formats share a writer, so format 4 also stores the alpha bit, which its reader
    // then ignores.
    case kImageFormatArgb1555:
    case kImageFormatRgb555:
      return WriteArgb1555;
    case kImageFormatRgba32:
      return WriteRgba32;
    case kImageFormatRgb24:
      return WriteRgb24;
    case kImageFormat8Bit:
      return WriteByte;
    default:
      return WriteNothing;
  }
}
