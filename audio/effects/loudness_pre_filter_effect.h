#pragma once

#include "audio/effects/effect.h"

// Effect of the loudness measurement: filters every channel with the loudness weighting
// (LWeightingFilterSource) before the level is taken. No parameters; saves the base fields only.
// Owned by its creator; one thread at a time.
class LoudnessPreFilterEffect : public Effect {
 public:
  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;
};
