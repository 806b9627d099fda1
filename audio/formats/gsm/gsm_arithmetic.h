#pragma once

#include <cstdint>

// The fixed-point operations of the GSM 06.10 full-rate codec: 16-bit words with saturating
// addition and rounded fractional multiplication, on which every codec step is computed so that
// results match the standard's reference arithmetic. Stateless; any thread.
namespace gsm {

inline constexpr int32_t kMinWord = -32768;
inline constexpr int32_t kMaxWord = 32767;

inline int16_t Saturate(int64_t value) {
  return int16_t(value < kMinWord ? kMinWord : value > kMaxWord ? kMaxWord : value);
}

inline int16_t Add(int32_t a, int32_t b) {
  return Saturate(int64_t(a) + b);
}

inline int16_t Sub(int32_t a, int32_t b) {
  return Saturate(int64_t(a) - b);
}

// (a x b) / 2^15 rounded; the one product that does not fit (-1 x -1) gives the largest word.
inline int16_t MultR(int16_t a, int16_t b) {
  if (a == kMinWord && b == kMinWord)
    return int16_t(kMaxWord);
  return int16_t((int32_t(a) * b + 16384) >> 15);
}

// (a x b) / 2^15 truncated, with the same exception.
inline int16_t Mult(int16_t a, int16_t b) {
  if (a == kMinWord && b == kMinWord)
    return int16_t(kMaxWord);
  return int16_t((int32_t(a) * b) >> 15);
}

inline int16_t Abs(int16_t a) {
  return a < 0 ? (a == kMinWord ? int16_t(kMaxWord) : int16_t(-a)) : a;
}

// Left shifts that bring a 32-bit value to the range 2^30 .. 2^31 - 1 (for negative values, of its
// complement); 31 for 0 and -1.
int32_t Norm(int64_t a);

// num / denum as a 15-bit fraction, for 0 <= num <= denum.
int16_t Div(int16_t num, int16_t denum);

// Arithmetic shifts by a count that may be negative or 16 and more, as the reference does them.
int16_t ShiftLeft(int16_t a, int32_t count);
int16_t ShiftRight(int16_t a, int32_t count);

}  // namespace gsm
