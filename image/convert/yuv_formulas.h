#pragma once

#include <cstdint>

#include "image/convert/yuv_clamp_table.h"
#include "image/format/yuv_matrix.h"

// The fixed-point arithmetic of the YUV converters, coefficients in 1/1024, for the BT.601 and
// BT.709 matrices. Video range puts luma in 16..235 and chroma in 16..240; full range uses 0..255
// for all three. Every >> is arithmetic (rounds toward minus infinity). Chroma is computed from
// the sums of the 1, 2 or 4 pixels of a block, with a rounding term and shift for each block size,
// and stored as r + 128.
//
// A kernel is chosen by matrix and range at run time (YuvCoding, from the YUV side's format) and
// instantiated per pair, so that its coefficients are constants in the inner loop:
//   YuvCoefficientsOf<Matrix, Range>() gives the pair's table.

enum class YuvRange { kVideo, kFull };

// How a YUV picture's samples encode colour: its matrix (never kUnspecified) and range.
struct YuvCoding {
  YuvMatrix matrix;
  YuvRange range;
};

// The coefficients of one matrix in one range.
struct YuvCoefficients {
  // RGB to YUV: Y = (yR R + yG G + yB B + yAdd) >> 10; chroma from block sums with uR.. and vR..
  int32_t yR, yG, yB, yAdd;
  int32_t uR, uG, uB;
  int32_t vR, vG, vB;
  // YUV to RGB: K = lumaScale Y + lumaAdd (rounding included); R = K + rV v, G = K + gU u + gV v,
  // B = K + bU u, each >> 10 and clamped.
  int32_t lumaScale, lumaAdd;
  int32_t rV, gU, gV, bU;
};

inline constexpr YuvCoefficients kBt601VideoCoefficients = {
    263, 516, 100, 16896, -152, -298, 450, 450, -377, -73, 1192, -18560, 1634, -401, -832, 2066};
inline constexpr YuvCoefficients kBt601FullCoefficients = {
    306, 601, 117, 512, -173, -339, 512, 512, -429, -83, 1024, 512, 1436, -352, -731, 1815};
inline constexpr YuvCoefficients kBt709VideoCoefficients = {
    187, 629, 63, 16896, -103, -347, 450, 450, -409, -41, 1192, -18560, 1836, -218, -546, 2163};
inline constexpr YuvCoefficients kBt709FullCoefficients = {
    218, 732, 74, 512, -117, -395, 512, 512, -465, -47, 1024, 512, 1613, -192, -479, 1900};

template <YuvMatrix Matrix, YuvRange Range>
constexpr const YuvCoefficients& YuvCoefficientsOf() {
  static_assert(Matrix != YuvMatrix::kUnspecified, "resolve the matrix first");
  if constexpr (Matrix == YuvMatrix::kBt709)
    return Range == YuvRange::kVideo ? kBt709VideoCoefficients : kBt709FullCoefficients;
  else
    return Range == YuvRange::kVideo ? kBt601VideoCoefficients : kBt601FullCoefficients;
}

// The same chosen at run time (fills and other per-picture work outside the pixel loops).
inline const YuvCoefficients& YuvCoefficientsFor(YuvCoding coding) {
  const bool video = coding.range == YuvRange::kVideo;
  if (coding.matrix == YuvMatrix::kBt709)
    return video ? kBt709VideoCoefficients : kBt709FullCoefficients;
  return video ? kBt601VideoCoefficients : kBt601FullCoefficients;
}

// Calls run.template operator()<Matrix>() with the resolved matrix as a template argument.
template <typename Run>
auto WithYuvMatrix(YuvMatrix matrix, Run run) {
  if (matrix == YuvMatrix::kBt709)
    return run.template operator()<YuvMatrix::kBt709>();
  return run.template operator()<YuvMatrix::kBt601>();
}

inline uint8_t LumaFromRgb(const YuvCoefficients& k, int32_t r, int32_t g, int32_t b) {
  return uint8_t((k.yR * r + k.yG * g + k.yB * b + k.yAdd) >> 10);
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
inline ChromaPair ChromaFromSums(const YuvCoefficients& k,
                                 int32_t pixels,
                                 int32_t sumR,
                                 int32_t sumG,
                                 int32_t sumB) {
  const ChromaBlockRounding rounding = RoundingForBlock(pixels);
  return {
      uint8_t(((k.uR * sumR + k.uG * sumG + k.uB * sumB + rounding.add) >> rounding.shift) + 128),
      uint8_t(((k.vR * sumR + k.vG * sumG + k.vB * sumB + rounding.add) >> rounding.shift) + 128)};
}

// The chroma part of YUV to RGB, computed once per chroma sample and added to each of its pixels'
// luma terms.
struct ChromaTerms {
  int32_t r;
  int32_t g;
  int32_t b;
};
inline ChromaTerms ChromaTermsFor(const YuvCoefficients& k, uint8_t u8, uint8_t v8) {
  const int32_t u = int32_t(u8) - 128;
  const int32_t v = int32_t(v8) - 128;
  return {k.rV * v, k.gU * u + k.gV * v, k.bU * u};
}

// The luma term K (rounding included) of YUV to RGB.
inline int32_t LumaTerm(const YuvCoefficients& k, uint8_t y) {
  return k.lumaScale * int32_t(y) + k.lumaAdd;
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
