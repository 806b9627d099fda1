/*
 * Rebuilds the 40-sample excitation of a GSM sub-block from its coded values. GsmDecodeExcitation
 * runs the other three functions in order: the coded maximum gives an exponent and mantissa, these
 * scale the 3-bit codes to pulses, and the pulses land on the chosen grid.
 */
#include "audio/formats/gsm/gsm_rpe.h"

#include <cstring>

#include "audio/formats/gsm/gsm_arithmetic.h"

namespace {

// Normalised mantissas of the decoded block maximum (table 4.6 of the standard).
constexpr int16_t kMantissaFactors[8] = {18431, 20479, 22527, 24575, 26623, 28671, 30719, 32767};
constexpr int32_t kRpeGridSpacing = 3;

}  // namespace

void GsmMaxExponentMantissa(int32_t xmaxc, int16_t* exponent, int16_t* mantissa) {
  int32_t exp = 0;
  if (xmaxc > 15)
    exp = (xmaxc >> 3) - 1;
  int32_t mant = xmaxc - (exp << 3);
  if (mant == 0) {
    exp = -4;
    mant = 7;
  } else {
    // Each pass doubles the mantissa, fills in a one and lowers the exponent until bit 3 is set:
    // xmaxc 5 becomes 11, giving exponent -1 and mantissa 3.
    while (mant <= 7) {
      mant = mant << 1 | 1;
      --exp;
    }
    mant -= 8;
  }
  *exponent = int16_t(exp);
  *mantissa = int16_t(mant);
}

void GsmInversePulses(const uint8_t xmc[kGsmPulses],
                      int16_t mantissa,
                      int16_t exponent,
                      int16_t pulses[kGsmPulses]) {
  const int16_t factor = kMantissaFactors[mantissa & 7];
  const int16_t shift = gsm::Sub(6, exponent);
  // Half of 2^shift, so the right shift below rounds to nearest: exponent 2 gives shift 4 and
  // rounding 8.
  const int16_t rounding = gsm::ShiftLeft(1, gsm::Sub(shift, 1));
  for (int32_t i = 0; i < kGsmPulses; ++i) {
    // The 3-bit code back to an odd signed value -7..7, then to the 16-bit level.
    int16_t temp = int16_t(((xmc[i] & 7) * 2 - 7) << 12);
    temp = gsm::MultR(factor, temp);
    temp = gsm::Add(temp, rounding);
    pulses[i] = gsm::ShiftRight(temp, shift);
  }
}

void GsmPlacePulses(int32_t mc, const int16_t pulses[kGsmPulses], int16_t excitation[40]) {
  memset(excitation, 0, 40 * sizeof(int16_t));
  // Keeps the last index, at most 3 + 3 * 12 = 39, inside the buffer.
  mc &= 3;
  for (int32_t i = 0; i < kGsmPulses; ++i)
    excitation[mc + kRpeGridSpacing * i] = pulses[i];
}

void GsmDecodeExcitation(const GsmSubBlock& sub, int16_t excitation[40]) {
  int16_t exponent;
  int16_t mantissa;
  GsmMaxExponentMantissa(sub.xmaxc, &exponent, &mantissa);
  int16_t pulses[kGsmPulses];
  GsmInversePulses(sub.xmc, mantissa, exponent, pulses);
  GsmPlacePulses(sub.mc, pulses, excitation);
}
