/*
 * Builds a new Butterworth stage around the input on each call, with the cutoff held then.
 */
#include "audio/effects/high_pass_filter_effect.h"

#include "audio/effects/butterworth_high_pass_source.h"

LSoundSource& HighPassFilterEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  out = MakeSource<LButterworthHighPassSource>(input, cutoffHz);
  return out;
}
