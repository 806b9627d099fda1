/*
 * Normalisation, fractional division and signed-count shifts for 16-bit codec words, with counts
 * of 16 and more answered before any shift is made.
 */
#include "audio/formats/gsm/gsm_arithmetic.h"

namespace gsm {

namespace {
constexpr int32_t kWordBits = 16;
constexpr int32_t kFractionBits = 15;
}  // namespace

int32_t Norm(int64_t a) {
  if (a < 0) {
    if (a <= -1073741824)
      return 0;
    // The complement of a negative value has a leading zero for each of its sign bits, so one
    // count serves both signs.
    a = ~a;
  }
  const uint32_t value = uint32_t(a);
  if (value == 0)
    return 31;
  return __builtin_clz(value) - 1;
}

int16_t Div(int16_t num, int16_t denum) {
  if (num <= 0 || denum <= 0)
    return 0;
  int32_t remainder = num;
  int32_t quotient = 0;
  // One quotient bit per step: 1 / 2 gives 16384, and equal operands give fifteen ones, 32767.
  for (int32_t k = 0; k < kFractionBits; ++k) {
    quotient <<= 1;
    remainder <<= 1;
    if (remainder >= denum) {
      remainder -= denum;
      ++quotient;
    }
  }
  return int16_t(quotient);
}

int16_t ShiftLeft(int16_t a, int32_t count) {
  if (count >= kWordBits)
    return 0;
  if (count <= -kWordBits)
    return int16_t(a < 0 ? -1 : 0);
  if (count < 0)
    return int16_t(a >> -count);
  return int16_t(a << count);
}

int16_t ShiftRight(int16_t a, int32_t count) {
  if (count >= kWordBits)
    return int16_t(a < 0 ? -1 : 0);
  if (count <= -kWordBits)
    return 0;
  if (count < 0)
    return int16_t(a << -count);
  return int16_t(a >> count);
}

}  // namespace gsm
