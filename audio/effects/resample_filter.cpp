/*
 * Turns a pair of sample rates into a polyphase filter: first the ratio as phases and step, with
 * the cut-off and window shape, then the taps themselves. The taps are computed from those fields,
 * so a design has to be set up by For or AfterDoubling before FillTaps runs; FillTaps works
 * through PhaseTaps in double and rounds to float only when storing.
 */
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
    // Each term follows from the one before: for x = 2, q is 1 and the terms run 1, 1, 1/4, 1/36.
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
      // Finds the smallest p for which p x in / out is whole; p = out always qualifies, so the
      // loop ends. For 44100 to 48000 it stops at 160, with step 147.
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
      // Strictly less, so of equally good phase counts the smallest is kept.
      if (error < bestError) {
        bestError = error;
        best = p;
      }
      if (bestError < kApproxTolerance)
        break;
    }
    design.phases = best;
    // A ratio that rounds to 0 still gets step 1, so the input keeps advancing.
    design.step = std::max<int64_t>(static_cast<int64_t>(std::round(r * best)), 1);
  }
  if (out <= in) {
    // Halving the rate gives 0.5 - 0.046875 = 0.453125. Equal rates take this branch too.
    design.cutoff = static_cast<double>(out) / static_cast<double>(in) - kCutoffMargin;
    design.beta = kDownsampleBeta;
  } else {
    design.cutoff = kUpsampleCutoff;
    design.beta = kUpsampleBeta;
  }
  return design;
}

ResampleFilterDesign ResampleFilterDesign::AfterDoubling(int32_t inRateHz,
                                                         int32_t outRateHz,
                                                         int32_t mode) {
  // `inRateHz` goes into the ratio as it is, so it must be the rate after doubling.
  ResampleFilterDesign design = For(inRateHz, outRateHz, mode);
  design.cutoff = kShortCutoff;
  design.beta = kShortBeta;
  design.tapCount = kShortTaps;
  return design;
}

void ResampleFilterDesign::FillTaps(float* taps) const {
  // Sized for the longest filter; tapCount must not exceed kTaps.
  double phaseTaps[kTaps];
  for (int64_t r = 0; r < phases; ++r) {
    PhaseTaps(r, tapCount, phaseTaps);
    for (int32_t j = 0; j < tapCount; ++j)
      taps[r * tapCount + j] = static_cast<float>(phaseTaps[j]);
  }
}

void ResampleFilterDesign::PhaseTaps(int64_t phase, int32_t tapCount, double* taps) const {
  const double fc = cutoff;
  // Dividing by the same truncated series makes the window exactly 1 at t = 0, in line with the
  // centre tap of fc.
  const double norm = fc / BesselI0(beta);
  const int32_t centre = CentreTap(tapCount);
  // 32 for 63 taps, 8 for 16. As the offset stays below 1, |t| never exceeds this and the square
  // root below gets no negative argument.
  const double half = centre + 1;
  // Along a phase the sine's argument grows by pi fc per tap: the sines come from one rotation
  // per tap instead of a call each (in double, far below the taps' float precision).
  const double turn = std::numbers::pi * fc;
  const double turnSin = std::sin(turn);
  const double turnCos = std::cos(turn);
  const double offset = static_cast<double>(phase) / static_cast<double>(phases);
  double sine = std::sin(turn * (-centre - offset));
  double cosine = std::cos(turn * (-centre - offset));
  for (int32_t j = 0; j < tapCount; ++j) {
    const double t = (j - centre) - offset;
    // Happens at the centre tap of phase 0, where sine / x would be 0 / 0.
    if (t == 0.0) {
      taps[j] = fc;
    } else {
      const double x = turn * t;
      taps[j] = sine / x * norm * BesselI0(beta * std::sqrt(1.0 - t * t / (half * half)));
    }
    // Held apart because the cosine's update still needs the old sine.
    const double nextSine = sine * turnCos + cosine * turnSin;
    cosine = cosine * turnCos - sine * turnSin;
    sine = nextSine;
  }
}
