#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect for the second-order Butterworth high-pass that the special audio process runs incoming
// dictations through (at 450 Hz). Builds an LButterworthHighPassSource; no parameters shown, base
// fields saved only. Owned by its creator; one thread at a time.
class HighPassFilterEffect : public Effect {
 public:
  explicit HighPassFilterEffect(int32_t cutoff = 450) : cutoffHz(cutoff) {}

  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;

  int32_t cutoffHz;
};
