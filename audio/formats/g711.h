#pragma once

#include <cstdint>

// G.711 A-law and u-law coding on the float scale of the sample streams: a code's 16-bit linear
// value times 16 / 516096, so the loudest A-law code is exactly 1.0. Each coding has a
// single-sample form, inline, and a form over a buffer that gives the same values faster. Pure
// functions; any thread.

namespace g711_internal {

// Decoded values are 16-bit linear values times 16 over this, and encoders scale by it.
inline constexpr float kScale = 516096.0f;
inline constexpr double kScaleDouble = 516096.0;
// Encoder magnitudes are capped here: far above the loudest cell, well inside 32 bits.
inline constexpr double kMaxMagnitude = 1e9;

inline constexpr uint8_t kSignBit = 0x80;
inline constexpr uint8_t kSegmentMask = 0x70;
inline constexpr int kSegmentShift = 4;
inline constexpr uint8_t kMantissaMask = 0x0F;
inline constexpr int32_t kMuLawBias = 0x84;
inline constexpr uint8_t kALawToggle = 0x55;
inline constexpr int32_t kMaxMantissa = 15;
inline constexpr int kSegments = 8;

// Segment grids on the encoder's scale (16-bit linear x 16): where each segment begins and the
// power of two that one mantissa step is wide in it.
inline constexpr int32_t kMuLawBase[kSegments] = {0,     1984,  6080,   14272,
                                                  30656, 63360, 128960, 260032};
inline constexpr int32_t kMuLawStepShift[kSegments] = {7, 8, 9, 10, 11, 12, 13, 14};
inline constexpr int32_t kALawBase[kSegments] = {0,     4096,  8192,   16384,
                                                 32768, 65536, 131072, 262144};
inline constexpr int32_t kALawStepShift[kSegments] = {8, 8, 9, 10, 11, 12, 13, 14};

// |x| on the encoder's scale, truncated; NaN counts as 0 and huge values are capped. Sets
// `*negative` for values below zero.
inline int32_t EncoderMagnitude(float x, bool* negative) {
  double scaled = double(x) * kScaleDouble;  // exact: 24 bits times 6 significant bits
  scaled = scaled == scaled ? scaled : 0.0;
  *negative = scaled < 0.0;
  double magnitude = scaled < 0.0 ? -scaled : scaled;
  magnitude = magnitude > kMaxMagnitude ? kMaxMagnitude : magnitude;
  return int32_t(magnitude);
}

// Segment and mantissa of `magnitude` on a grid; the mantissa saturates at 15. The segment is
// the number of segment starts at or below the magnitude, counted without branches.
inline uint8_t SegmentCode(int32_t magnitude, const int32_t* base, const int32_t* stepShift) {
  int segment = 0;
  for (int s = 1; s < kSegments; ++s)
    segment += int(magnitude >= base[s]);
  int32_t mantissa = (magnitude - base[segment]) >> stepShift[segment];
  mantissa = mantissa > kMaxMantissa ? kMaxMantissa : mantissa;
  return uint8_t((segment << kSegmentShift) | mantissa);
}

}  // namespace g711_internal

// 16-bit linear value of a u-law byte (the byte is complemented first): -32124..32124.
constexpr int32_t MuLawToLinear16(uint8_t code) {
  using namespace g711_internal;
  code = uint8_t(~code);
  int32_t t = ((code & kMantissaMask) << 3) + kMuLawBias;
  t <<= (code & kSegmentMask) >> kSegmentShift;
  return (code & kSignBit) ? kMuLawBias - t : t - kMuLawBias;
}

// 16-bit linear value of an A-law byte (the byte is XORed with 0x55 first): -32256..32256.
constexpr int32_t ALawToLinear16(uint8_t code) {
  using namespace g711_internal;
  code ^= kALawToggle;
  int32_t t = (code & kMantissaMask) << 4;
  const int segment = (code & kSegmentMask) >> kSegmentShift;
  if (segment == 0) {
    t += 8;
  } else {
    t += 0x108;
    t <<= segment - 1;
  }
  return (code & kSignBit) ? t : -t;
}

constexpr float MuLawDecode(uint8_t code) {
  return float(MuLawToLinear16(code) * 16) / g711_internal::kScale;
}

constexpr float ALawDecode(uint8_t code) {
  return float(ALawToLinear16(code) * 16) / g711_internal::kScale;
}

// The code whose cell on the G.711 segment grid holds `x` (|x| x 516096, truncated, then the
// segment and the 4-bit step within it); values beyond the loudest code saturate.
inline uint8_t MuLawEncode(float x) {
  using namespace g711_internal;
  bool negative;
  const int32_t magnitude = EncoderMagnitude(x, &negative);
  const uint8_t code = SegmentCode(magnitude, kMuLawBase, kMuLawStepShift);
  return uint8_t(~(code | (negative ? kSignBit : 0)));
}

inline uint8_t ALawEncode(float x) {
  using namespace g711_internal;
  bool negative;
  const int32_t magnitude = EncoderMagnitude(x, &negative);
  const uint8_t code = SegmentCode(magnitude, kALawBase, kALawStepShift);
  return uint8_t((code | (negative ? 0 : kSignBit)) ^ kALawToggle);
}

// The same over `count` samples: decoding through a table of the 256 codes' values.
void MuLawDecode(const uint8_t* in, float* out, uint64_t count);
void ALawDecode(const uint8_t* in, float* out, uint64_t count);
void MuLawEncode(const float* in, uint8_t* out, uint64_t count);
void ALawEncode(const float* in, uint8_t* out, uint64_t count);
