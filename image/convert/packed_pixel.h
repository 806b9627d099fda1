#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "image/format/pixel_formats.h"
#include "image/pixels/channel_expand.h"

// Reading and writing one pixel of the packed RGB formats 0-6 as 8-bit channels, for the bulk
// converters. Narrowing keeps a channel's top bits; widening replicates a field's top bits into
// the freed low bits (so 31 becomes 255 and 0x07E0 is pure green). Alpha is 255 for formats
// without it, and 255 or 0 from bit 15 of format 3. Writing format 3 sets bit 15 from the top bit
// of alpha; writing format 4 keeps the bit 15 that the destination word holds. 16-bit words are
// little-endian and read byte by byte, so rows need no alignment.

struct PackedColour {
  uint32_t r;
  uint32_t g;
  uint32_t b;
  uint32_t a;
};

template <int32_t Format>
inline constexpr uint32_t kPackedPixelBytes =
    Format == kImageFormatBgra32 || Format == kImageFormatRgba32 ? 4
    : Format == kImageFormatBgr24 || Format == kImageFormatRgb24 ? 3
                                                                 : 2;

// 32-bit pixels move as one little-endian word (the project builds for x86-64 only).
static_assert(std::endian::native == std::endian::little);
inline uint32_t LoadWord32(const uint8_t* p) {
  uint32_t word;
  memcpy(&word, p, 4);
  return word;
}
inline void StoreWord32(uint8_t* p, uint32_t word) {
  memcpy(p, &word, 4);
}

inline uint32_t LoadWord16(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline void StoreWord16(uint8_t* p, uint32_t word) {
  p[0] = uint8_t(word);
  p[1] = uint8_t(word >> 8);
}

// The 16-bit words of formats 2, 3 and 4 from 8-bit channels (bit 15 of formats 3 and 4 left 0).
inline uint32_t PackRgb565(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 248) << 8 | (g & 252) << 3 | b >> 3;
}
inline uint32_t PackRgb555(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 248) << 7 | (g & 248) << 2 | b >> 3;
}

template <int32_t Format>
inline PackedColour ReadPackedPixel(const uint8_t* p) {
  if constexpr (Format == kImageFormatBgra32) {
    const uint32_t word = LoadWord32(p);
    return {word >> 16 & 255, word >> 8 & 255, word & 255, word >> 24};
  } else if constexpr (Format == kImageFormatBgr24) {
    return {p[2], p[1], p[0], 255};
  } else if constexpr (Format == kImageFormatRgba32) {
    const uint32_t word = LoadWord32(p);
    return {word & 255, word >> 8 & 255, word >> 16 & 255, word >> 24};
  } else if constexpr (Format == kImageFormatRgb24) {
    return {p[0], p[1], p[2], 255};
  } else if constexpr (Format == kImageFormatRgb565) {
    const uint32_t word = LoadWord16(p);
    return {ExpandChannelReplicated(word >> 11, 5), ExpandChannelReplicated((word >> 5) & 63, 6),
            ExpandChannelReplicated(word & 31, 5), 255};
  } else {
    static_assert(Format == kImageFormatArgb1555 || Format == kImageFormatRgb555);
    const uint32_t word = LoadWord16(p);
    const uint32_t alpha = Format == kImageFormatRgb555 || (word & 0x8000) != 0 ? 255 : 0;
    return {ExpandChannelReplicated((word >> 10) & 31, 5),
            ExpandChannelReplicated((word >> 5) & 31, 5), ExpandChannelReplicated(word & 31, 5),
            alpha};
  }
}

template <int32_t Format>
inline void WritePackedPixel(uint8_t* p, PackedColour c) {
  if constexpr (Format == kImageFormatBgra32) {
    StoreWord32(p, c.b | c.g << 8 | c.r << 16 | c.a << 24);
  } else if constexpr (Format == kImageFormatBgr24) {
    p[0] = uint8_t(c.b);
    p[1] = uint8_t(c.g);
    p[2] = uint8_t(c.r);
  } else if constexpr (Format == kImageFormatRgba32) {
    StoreWord32(p, c.r | c.g << 8 | c.b << 16 | c.a << 24);
  } else if constexpr (Format == kImageFormatRgb24) {
    p[0] = uint8_t(c.r);
    p[1] = uint8_t(c.g);
    p[2] = uint8_t(c.b);
  } else if constexpr (Format == kImageFormatRgb565) {
    StoreWord16(p, PackRgb565(c.r, c.g, c.b));
  } else if constexpr (Format == kImageFormatArgb1555) {
    StoreWord16(p, (c.a >> 7) << 15 | PackRgb555(c.r, c.g, c.b));
  } else {
    static_assert(Format == kImageFormatRgb555);
    StoreWord16(p, (LoadWord16(p) & 0x8000) | PackRgb555(c.r, c.g, c.b));
  }
}
