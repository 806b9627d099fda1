#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect that keeps a source under a ceiling with an LLimiterSource, or returns the source itself
// when its maximum amplitude cannot exceed the limit. Saves the base fields only. Owned by its
// creator; one thread at a time.
class GainLimitEffect : public Effect {
 public:
  static constexpr float kDefaultLimit = 1.0f;

  explicit GainLimitEffect(float limitAmplitude = kDefaultLimit) : limit(limitAmplitude) {}

  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;

  float limit;  // amplitude
};
