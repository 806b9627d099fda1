#pragma once

#include <cstdint>

// Polyphase windowed-sinc filter of a rate conversion: P phases of 63 taps (7 after a half-band
// doubling), phase-major. Output frames advance the input by S frames per P outputs (input rate :
// output rate = S : P).
struct ResampleFilterDesign {
  static constexpr int32_t kTaps = 63;
  static constexpr int32_t kCentreTap = 31;
  // Largest phase count tried by the approximate mode.
  static constexpr int32_t kMaxApproxPhases = 255;
  static constexpr double kApproxTolerance = 1e-5;
  // The cut-off sits this far below the output's share of the input band when down-sampling.
  static constexpr double kCutoffMargin = 0.046875;
  static constexpr double kUpsampleCutoff = 0.975;
  static constexpr double kUpsampleBeta = 5.6;
  static constexpr double kDownsampleBeta = 4.538;
  // The short filter after a half-band doubling (LHalfBandSource): the doubled input holds nothing
  // between a quarter and a half of its rate, so the filter may pass up to a quarter and fall to
  // its stop band by three quarters; cut off at half the doubled rate, 16 taps suffice.
  static constexpr int32_t kShortTaps = 16;
  static constexpr double kShortCutoff = 1.0;
  static constexpr double kShortBeta = 9.0;

  int64_t phases = 1;  // P
  int64_t step = 1;    // S
  double cutoff = 0.0;
  double beta = 0.0;
  int32_t tapCount = kTaps;

  // The tap that falls on the output's own input frame when the phase is 0: 31 of 63. With an
  // even count the window reaches one frame further after it than before.
  static int32_t CentreTap(int32_t tapCount) { return (tapCount - 1) / 2; }

  // Phases, step, cut-off and window for `inRateHz` to `outRateHz` (both at least 1); `mode` 0
  // is the exact rational ratio, anything else the best approximation with at most 255 phases.
  static ResampleFilterDesign For(int32_t inRateHz, int32_t outRateHz, int32_t mode);
  // The same ratio with the short filter, for an input doubled by a half-band filter.
  static ResampleFilterDesign AfterDoubling(int32_t inRateHz, int32_t outRateHz, int32_t mode);

  // Fills `taps` (phases x tapCount floats).
  void FillTaps(float* taps) const;

  // The `tapCount` taps of phase `phase` in double: tap j sits at t = (j - c) - phase / P, c =
  // CentreTap(tapCount), under a Kaiser window c + 1 frames wide on each side.
  void PhaseTaps(int64_t phase, int32_t tapCount, double* taps) const;
};
