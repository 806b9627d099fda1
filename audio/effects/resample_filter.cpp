#include "audio/effects/resample_filter.h"

#include <cmath>
#include <numbers>

namespace {

// 1 / k^2 for the series below.
constexpr double kInverseSquares[] = {0.0, 1.0, 1.0 / 4, 1.0 / 9, 1.0 / 16, 1.0 / 25, 1.0 / 36};

// Zeroth-order modified Bessel function, by the first seven terms of its series.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;  // (x/2)^(2k) / (k!)^2
  const double q = (x / 2.0) * (x / 2.0);
  for (int k = 1; k <= 6; ++k) {
    term *= q * kInverseSquares[k];
    sum += term;
  }
  return sum;
}

}  // namespace

ResampleFilterDesign ResampleFilterDesign::For(int32_t inRateHz, int32_t outRateHz, int32_t mode) {
  ResampleFilterDesign design;
  const int64_t in = inRateHz;
  const int64_t out = outRateHz;
  if (mode == 0) {
    const int64_t d = in % out;
    int64_t p = 1;
    if (d != 0) {
      p = 2;
      while ((p * d) % out != 0)
        ++p;
    }
    design.phases = p;
    design.step = std::max<int64_t>(p * in / out, 1);
  } else {
    const double r = static_cast<double>(in) / static_cast<double>(out);
    int64_t best = 1;
    double bestError = INFINITY;
    for (int64_t p = 1; p <= kMaxApproxPhases; ++p) {
      double error = std::fabs(r - std::round(r * p) / p);
      if (error < bestError) {
        bestError = error;
        best = p;
      }
      if (bestError < kApproxTolerance)
        break;
    }
    design.phases = best;
    design.step = std::max<int64_t>(static_cast<int64_t>(std::round(r * best)), 1);
  }
  if (out <= in) {
    design.cutoff = static_cast<double>(out) / static_cast<double>(in) - kCutoffMargin;
    design.beta = kDownsampleBeta;
  } else {
    design.cutoff = kUpsampleCutoff;
    design.beta = kUpsampleBeta;
  }
  return design;
}

void ResampleFilterDesign::FillTaps(float* taps) const {
  const double fc = cutoff;
  const double norm = fc / BesselI0(beta);
  const double half = kCentreTap + 1;  // 32
  // Along a phase the sine's argument grows by pi fc per tap: the sines come from one rotation
  // per tap instead of a call each (in double, far below the taps' float precision).
  const double turn = std::numbers::pi * fc;
  const double turnSin = std::sin(turn);
  const double turnCos = std::cos(turn);
  for (int64_t r = 0; r < phases; ++r) {
    const double first = -kCentreTap - static_cast<double>(r) / static_cast<double>(phases);
    double sine = std::sin(turn * first);
    double cosine = std::cos(turn * first);
    for (int32_t j = 0; j < kTaps; ++j) {
      const double t = (j - kCentreTap) - static_cast<double>(r) / static_cast<double>(phases);
      double tap;
      if (t == 0.0) {
        tap = fc;
      } else {
        const double x = turn * t;
        tap = sine / x * norm * BesselI0(beta * std::sqrt(1.0 - t * t / (half * half)));
      }
      taps[r * kTaps + j] = static_cast<float>(tap);
      const double nextSine = sine * turnCos + cosine * turnSin;
      cosine = cosine * turnCos - sine * turnSin;
      sine = nextSine;
    }
  }
}
