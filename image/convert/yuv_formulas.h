#pragma once

#include <cstdint>

#include "image/convert/yuv_clamp_table.h"

// The fixed-point BT.601 arithmetic of the YUV converters, coefficients in 1/1024. Video range
// puts luma in 16..235 and chroma in 16..240; full range uses 0..255 for all three. Every >> is
// arithmetic (rounds toward minus infinity). Chroma is computed from the sums of the 1, 2 or 4
// pixels of a block, with a rounding term and shift for each block size, and stored as r + 128.

enum class YuvRange { kVideo, kFull };

inline uint8_t LumaFromRgb(YuvRange range, int32_t r, int32_t g, int32_t b) {
  if (range == YuvRange::kVideo)
    return uint8_t((263 * r + 516 * g + 100 * b + 16896) >> 10);
  return uint8_t((306 * r + 601 * g + 117 * b + 512) >> 10);
}

// Rounding term and shift for a block of `pixels` (1, 2 or 4) pixels.
struct ChromaBlockRounding {
  int32_t add;
  int32_t shift;
};
inline ChromaBlockRounding RoundingForBlock(int32_t pixels) {
  if (pixels == 4)
    return {2047, 12};
  if (pixels == 2)
    return {1023, 11};
  return {511, 10};
}

// U and V of a block from the sums of its pixels' channels.
struct ChromaPair {
  uint8_t u;
  uint8_t v;
};
inline ChromaPair ChromaFromSums(YuvRange range,
                                 int32_t pixels,
                                 int32_t sumR,
                                 int32_t sumG,
                                 int32_t sumB) {
  const ChromaBlockRounding k = RoundingForBlock(pixels);
  if (range == YuvRange::kVideo) {
    return {uint8_t(((-152 * sumR - 298 * sumG + 450 * sumB + k.add) >> k.shift) + 128),
            uint8_t(((450 * sumR - 377 * sumG - 73 * sumB + k.add) >> k.shift) + 128)};
  }
  return {uint8_t(((-173 * sumR - 339 * sumG + 512 * sumB + k.add) >> k.shift) + 128),
          uint8_t(((512 * sumR - 429 * sumG - 83 * sumB + k.add) >> k.shift) + 128)};
}

// The chroma part of YUV to RGB, computed once per chroma sample and added to each of its pixels'
// luma terms.
struct ChromaTerms {
  int32_t r;
  int32_t g;
  int32_t b;
};
inline ChromaTerms ChromaTermsFor(YuvRange range, uint8_t u8, uint8_t v8) {
  const int32_t u = int32_t(u8) - 128;
  const int32_t v = int32_t(v8) - 128;
  if (range == YuvRange::kVideo)
    return {1634 * v, -401 * u - 832 * v, 2066 * u};
  return {1436 * v, -352 * u - 731 * v, 1815 * u};
}

// The luma term K (rounding included) of YUV to RGB.
inline int32_t LumaTerm(YuvRange range, uint8_t y) {
  if (range == YuvRange::kVideo)
    return 1192 * int32_t(y) - 18560;
  return 1024 * int32_t(y) + 512;
}

struct RgbBytes {
  uint32_t r;
  uint32_t g;
  uint32_t b;
};
inline RgbBytes RgbFromTerms(const uint8_t* clamp, int32_t luma, ChromaTerms chroma) {
  return {ClampYuv(clamp, (luma + chroma.r) >> 10), ClampYuv(clamp, (luma + chroma.g) >> 10),
          ClampYuv(clamp, (luma + chroma.b) >> 10)};
}
