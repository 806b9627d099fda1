/*
 * Wraps `input` in a weighting stage; taken by value, it may be a copy of the handle `out` names.
 */
#include "audio/effects/loudness_pre_filter_effect.h"

#include "audio/effects/weighting_filter_source.h"

LSoundSource& LoudnessPreFilterEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  out = MakeSource<LWeightingFilterSource>(input);
  return out;
}
