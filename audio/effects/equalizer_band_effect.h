#pragma once

#include <cstdint>

#include "audio/effects/db_level.h"
#include "audio/effects/effect.h"

// Effect for one band of an equaliser: a peaking filter of `gain` dB around `centreHz` with
// quality `q`. Builds an LPeakingEqSource; no parameters shown, base fields saved only. Owned by
// its creator; one thread at a time.
class EqualizerBandEffect : public Effect {
 public:
  EqualizerBandEffect(DbLevel gainDb = 0, int32_t centreFrequencyHz = 1000, double quality = 1.0)
      : gain(gainDb), centreHz(centreFrequencyHz), q(quality) {}

  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;

  DbLevel gain;
  int32_t centreHz;
  double q;
};
