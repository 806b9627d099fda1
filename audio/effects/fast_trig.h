#pragma once

#include <cmath>
#include <numbers>

// Sine, cosine and two-argument arc tangent for the spectral stages' inner loops, several times
// cheaper than the library calls: the argument is reduced to an octant and a short Taylor series
// finishes it. Accurate to about 1e-15 (sine and cosine of angles within a few turns of 0) and
// 1e-9 radians (arc tangent), far below what audio can show. Pure functions; any thread.
namespace fast_trig {

// sin(x) and cos(x) for |x| up to a few thousand radians.
inline void SinCos(double x, double* sine, double* cosine) {
  constexpr double kQuarter = std::numbers::pi / 2.0;
  const double turns = std::nearbyint(x / kQuarter);
  const double r = x - turns * kQuarter;  // -pi/4 .. pi/4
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
  switch (static_cast<long long>(turns) & 3) {
    case 0:
      *sine = s;
      *cosine = c;
      break;
    case 1:
      *sine = c;
      *cosine = -s;
      break;
    case 2:
      *sine = -s;
      *cosine = -c;
      break;
    default:
      *sine = -c;
      *cosine = s;
      break;
  }
}

// atan2(y, x) in -pi..pi; 0 for (0, 0).
inline double Atan2(double y, double x) {
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  if (ax == 0.0 && ay == 0.0)
    return 0.0;
  // atan of t = min / max in 0..1, then of (t - 1) / (t + 1) above tan(pi/8), so the series
  // argument stays within tan(pi/8) = 0.414.
  const bool swapped = ay > ax;
  double t = swapped ? ax / ay : ay / ax;
  double base = 0.0;
  constexpr double kTanPiOver8 = 0.41421356237309503;
  if (t > kTanPiOver8) {
    t = (t - 1.0) / (t + 1.0);
    base = std::numbers::pi / 4.0;
  }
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
  double angle = base + t * sum;
  if (swapped)
    angle = std::numbers::pi / 2.0 - angle;
  if (x < 0.0)
    angle = std::numbers::pi - angle;
  return y < 0.0 ? -angle : angle;
}

}  // namespace fast_trig
