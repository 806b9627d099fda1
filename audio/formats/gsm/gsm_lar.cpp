#include "audio/formats/gsm/gsm_lar.h"

#include "audio/formats/gsm/gsm_arithmetic.h"

namespace {

// Decoding tables: the smallest coded value, the offset B (x 512) and the inverse slope
// 32768 x 8 / A of each ratio, with A and B the standard's quantiser tables.
constexpr int16_t kMic[kGsmLarCount] = {-32, -32, -16, -16, -8, -8, -4, -4};
constexpr int16_t kB[kGsmLarCount] = {0, 0, 2048, -2560, 94, -1792, -341, -1144};
constexpr int16_t kInverseA[kGsmLarCount] = {13107, 13107, 13107, 13107,
                                             19223, 17476, 31454, 29708};

// Piecewise-linear conversion from an interpolated ratio to a reflection coefficient.
constexpr int16_t kLinearLimit = 11059;
constexpr int16_t kMiddleLimit = 20070;
constexpr int16_t kUpperOffset = 26112;

int16_t RatioToCoefficient(int16_t larp) {
  const bool negative = larp < 0;
  const int16_t magnitude = gsm::Abs(larp);
  int16_t value;
  if (magnitude < kLinearLimit)
    value = int16_t(magnitude << 1);
  else if (magnitude < kMiddleLimit)
    value = int16_t(magnitude + kLinearLimit);
  else
    value = gsm::Add(magnitude >> 2, kUpperOffset);
  return negative ? int16_t(-value) : value;
}

}  // namespace

void GsmDecodeLars(const uint8_t larc[kGsmLarCount], int16_t larpp[kGsmLarCount]) {
  for (int32_t i = 0; i < kGsmLarCount; ++i) {
    // Adding the smallest code restores the sign of the coded value.
    int16_t temp = int16_t(gsm::Add(larc[i], kMic[i]) << 10);
    temp = gsm::Sub(temp, kB[i] * 2);
    temp = gsm::MultR(kInverseA[i], temp);
    larpp[i] = gsm::Add(temp, temp);
  }
}

void GsmSegmentCoefficients(int32_t segment,
                            const int16_t previous[kGsmLarCount],
                            const int16_t current[kGsmLarCount],
                            int16_t rp[kGsmLarCount]) {
  for (int32_t i = 0; i < kGsmLarCount; ++i) {
    const int16_t p = previous[i];
    const int16_t c = current[i];
    int16_t larp;
    switch (segment) {
      case 0:  // 3/4 previous, 1/4 current
        larp = gsm::Add(gsm::Add(p >> 2, c >> 2), p >> 1);
        break;
      case 1:  // halfway
        larp = gsm::Add(p >> 1, c >> 1);
        break;
      case 2:  // 1/4 previous, 3/4 current
        larp = gsm::Add(gsm::Add(p >> 2, c >> 2), c >> 1);
        break;
      default:
        larp = c;
        break;
    }
    rp[i] = RatioToCoefficient(larp);
  }
}
