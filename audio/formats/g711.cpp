#include "audio/formats/g711.h"

#include <cmath>

namespace {

// Decoded values are 16-bit linear values times 16 over this, and encoders scale by it.
constexpr float kG711Scale = 516096.0f;
constexpr double kG711ScaleDouble = 516096.0;

constexpr uint8_t kSignBit = 0x80;
constexpr uint8_t kSegmentMask = 0x70;
constexpr int kSegmentShift = 4;
constexpr uint8_t kMantissaMask = 0x0F;
constexpr int32_t kMuLawBias = 0x84;
constexpr uint8_t kALawToggle = 0x55;
constexpr int32_t kMaxMantissa = 15;
constexpr int kSegments = 8;

// Segment grids on the encoder's scale (16-bit linear x 16): where each segment begins and how wide
// one mantissa step is in it.
constexpr int32_t kMuLawBase[kSegments] = {0, 1984, 6080, 14272, 30656, 63360, 128960, 260032};
constexpr int32_t kMuLawStep[kSegments] = {128, 256, 512, 1024, 2048, 4096, 8192, 16384};
constexpr int32_t kALawBase[kSegments] = {0, 4096, 8192, 16384, 32768, 65536, 131072, 262144};
constexpr int32_t kALawStep[kSegments] = {256, 256, 512, 1024, 2048, 4096, 8192, 16384};

// |x| on the encoder's scale, truncated; NaN counts as 0 and huge values are capped.
int64_t EncoderMagnitude(float x, bool* negative) {
  double scaled = double(x) * kG711ScaleDouble;
  if (std::isnan(scaled))
    scaled = 0.0;
  *negative = scaled < 0.0;
  double magnitude = std::fabs(scaled);
  if (magnitude > 1e9)
    magnitude = 1e9;
  return int64_t(magnitude);
}

// Segment and mantissa of `magnitude` on a grid; the mantissa saturates at 15.
uint8_t SegmentCode(int64_t magnitude, const int32_t* base, const int32_t* step) {
  int segment = kSegments - 1;
  while (segment > 0 && magnitude < base[segment])
    --segment;
  int64_t mantissa = (magnitude - base[segment]) / step[segment];
  if (mantissa > kMaxMantissa)
    mantissa = kMaxMantissa;
  return uint8_t((segment << kSegmentShift) | int(mantissa));
}

}  // namespace

int32_t MuLawToLinear16(uint8_t code) {
  code = uint8_t(~code);
  int32_t t = ((code & kMantissaMask) << 3) + kMuLawBias;
  t <<= (code & kSegmentMask) >> kSegmentShift;
  return (code & kSignBit) ? kMuLawBias - t : t - kMuLawBias;
}

int32_t ALawToLinear16(uint8_t code) {
  code ^= kALawToggle;
  int32_t t = (code & kMantissaMask) << 4;
  int segment = (code & kSegmentMask) >> kSegmentShift;
  if (segment == 0) {
    t += 8;
  } else {
    t += 0x108;
    t <<= segment - 1;
  }
  return (code & kSignBit) ? t : -t;
}

float MuLawDecode(uint8_t code) {
  return float(MuLawToLinear16(code) * 16) / kG711Scale;
}

float ALawDecode(uint8_t code) {
  return float(ALawToLinear16(code) * 16) / kG711Scale;
}

uint8_t MuLawEncode(float x) {
  bool negative;
  int64_t magnitude = EncoderMagnitude(x, &negative);
  uint8_t code = SegmentCode(magnitude, kMuLawBase, kMuLawStep);
  if (negative)
    code |= kSignBit;
  return uint8_t(~code);
}

uint8_t ALawEncode(float x) {
  bool negative;
  int64_t magnitude = EncoderMagnitude(x, &negative);
  uint8_t code = SegmentCode(magnitude, kALawBase, kALawStep);
  if (!negative)
    code |= kSignBit;
  return code ^ kALawToggle;
}
