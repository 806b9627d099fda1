/*
 * Compares the input's reported maximum amplitude with the ceiling; an input exactly at the limit
 * passes through unwrapped.
 */
#include "audio/effects/gain_limit_effect.h"

#include "audio/effects/limiter_source.h"

LSoundSource& GainLimitEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  if (input.GetMaxAmplitude() > limit)
    out = MakeSource<LLimiterSource>(input, limit);
  else
    out = input;
  return out;
}
