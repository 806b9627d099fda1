/*
 * Builds the peaking filter stage from the effect's gain, centre frequency and quality.
 */
#include "audio/effects/equalizer_band_effect.h"

#include "audio/effects/peaking_eq_source.h"

LSoundSource& EqualizerBandEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  out = MakeSource<LPeakingEqSource>(input, gain, centreHz, q);
  return out;
}
