#pragma once

#include <bit>
#include <cstdint>
#include <numbers>

// Sine, cosine, two-argument arc tangent and the principal value of an angle for the spectral
// stages' per-bin loops. They have no branches, no library calls and at most one division, so a
// loop over many bins compiles to vector code: the argument is reduced by an added constant that
// rounds to a whole number (no rounding instruction or conversion needed), a short Taylor series
// finishes it, and the quadrant or octant is chosen by selects and sign bits. Accurate to about
// 1e-15 (sine and cosine of angles within a few turns of 0) and 1e-11 radians (arc tangent), far
// below what audio can show. Pure functions; any thread.
namespace fast_trig {

// Adding 1.5 x 2^52 to a double below 2^51 in size leaves its nearest whole number (halves to
// even) in the low bits of the mantissa; subtracting it again gives that whole number.
inline constexpr double kRoundingShift = 6755399441055744.0;

// x rounded to the nearest whole number (halves to even), for |x| below 2^51.
inline double RoundToWhole(double x) {
  return (x + kRoundingShift) - kRoundingShift;
}

// The angle moved by whole turns into -pi..pi.
inline double PrincipalAngle(double angle) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  return angle - kTwoPi * RoundToWhole(angle * (1.0 / kTwoPi));
}

// sin(x) and cos(x) for |x| up to a few thousand radians.
inline void SinCos(double x, double* sine, double* cosine) {
  // pi/2 in two parts, the first with its low 20 bits clear so that multiples of it up to 2^20
  // quarter turns are exact: taking off many quarter turns loses no accuracy.
  constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
  constexpr double kHalfPiLow = 6.07710050650619224932e-11;
  const double shifted = x * (2.0 / std::numbers::pi) + kRoundingShift;
  const double quarters = shifted - kRoundingShift;
  // The low bits of the shifted value are the quarter turns, two's complement.
  const uint64_t quadrant = std::bit_cast<uint64_t>(shifted);
  const double r = (x - quarters * kHalfPiHigh) - quarters * kHalfPiLow;  // -pi/4 .. pi/4
  const double r2 = r * r;
  // Taylor series to r^15 and r^16: the remainder is below 3e-15 on the octant.
  const double s =
      r * (1.0 + r2 * (-1.0 / 6 +
                       r2 * (1.0 / 120 + r2 * (-1.0 / 5040 +
                                               r2 * (1.0 / 362880 +
                                                     r2 * (-1.0 / 39916800 +
                                                           r2 * (1.0 / 6227020800 +
                                                                 r2 * (-1.0 / 1307674368000))))))));
  const double c =
      1.0 +
      r2 * (-0.5 +
            r2 * (1.0 / 24 +
                  r2 * (-1.0 / 720 +
                        r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 +
                                                  r2 * (1.0 / 479001600 +
                                                        r2 * (-1.0 / 87178291200 +
                                                              r2 * (1.0 / 20922789888000.0))))))));
  // Quadrant q: sine is s, c, -s, -c and cosine c, -s, -c, s for q = 0, 1, 2, 3.
  const uint64_t odd = uint64_t{0} - (quadrant & 1);
  const uint64_t sBits = std::bit_cast<uint64_t>(s);
  const uint64_t cBits = std::bit_cast<uint64_t>(c);
  const uint64_t sineBits = ((sBits & ~odd) | (cBits & odd)) ^ ((quadrant & 2) << 62);
  const uint64_t cosineBits = ((cBits & ~odd) | (sBits & odd)) ^ (((quadrant + 1) & 2) << 62);
  *sine = std::bit_cast<double>(sineBits);
  *cosine = std::bit_cast<double>(cosineBits);
}

// atan2(y, x) in -pi..pi; 0 for (0, 0).
inline double Atan2(double y, double x) {
  constexpr uint64_t kSignBit = uint64_t{1} << 63;
  constexpr double kTanPiOver8 = 0.41421356237309503;
  // Every value is computed on both sides of a select, so the selects need no branches.
  const double ax = std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~kSignBit);
  const double ay = std::bit_cast<double>(std::bit_cast<uint64_t>(y) & ~kSignBit);
  const double large = ax > ay ? ax : ay;
  const double small = ax > ay ? ay : ax;
  // atan of t = small / large in 0..1, taken as pi/4 + atan((t - 1) / (t + 1)) above tan(pi/8),
  // so the series argument stays within tan(pi/8) = 0.414; one division either way.
  const bool reduced = small > kTanPiOver8 * large;
  const double difference = small - large;
  const double total = small + large;
  const double numerator = reduced ? difference : small;
  const double denominator = reduced ? total : (large > 0.0 ? large : 1.0);
  const double t = numerator / denominator;
  const double t2 = t * t;
  // Series to t^25: the remainder is below 0.414^27 / 27 < 2e-12.
  const double sum =
      1.0 +
      t2 * (-1.0 / 3 +
            t2 * (1.0 / 5 +
                  t2 * (-1.0 / 7 +
                        t2 * (1.0 / 9 +
                              t2 * (-1.0 / 11 +
                                    t2 * (1.0 / 13 +
                                          t2 * (-1.0 / 15 +
                                                t2 * (1.0 / 17 +
                                                      t2 * (-1.0 / 19 +
                                                            t2 * (1.0 / 21 +
                                                                  t2 * (-1.0 / 23 +
                                                                        t2 * (1.0 / 25))))))))))));
  const double octant = (reduced ? std::numbers::pi / 4.0 : 0.0) + t * sum;
  const double mirroredOctant = std::numbers::pi / 2.0 - octant;
  const double quadrant = ay > ax ? mirroredOctant : octant;
  const double mirroredQuadrant = std::numbers::pi - quadrant;
  const double angle = x < 0.0 ? mirroredQuadrant : quadrant;
  return y < 0.0 ? -angle : angle;
}

}  // namespace fast_trig
