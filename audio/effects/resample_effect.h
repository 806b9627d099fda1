#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect that converts a source to a target sample rate with LResampleSource stages: one stage,
// or two when the target is below a quarter of the input rate (through twice the target first);
// up-sampling by 4 or more doubles the rate with an LHalfBandSource before a short stage.
// Saves the base fields only. Owned by its creator; one thread at a time.
class ResampleEffect : public Effect {
 public:
  static constexpr int32_t kExactMode = 0;
  // Targets below input rate / this go through an intermediate stage.
  static constexpr int32_t kTwoStageDivisor = 4;
  // Targets at least this many times the input rate go through LHalfBandSource.
  static constexpr int32_t kHalfBandFactor = 4;

  explicit ResampleEffect(int32_t targetRateHz = 44100, int32_t resampleMode = kExactMode)
      : rateHz(targetRateHz), mode(resampleMode) {}

  // The input itself when it already has the target rate; the shared silence when it is empty or
  // failed.
  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;

  int32_t rateHz;
  int32_t mode;  // 0 exact ratio, otherwise the best approximation
};
