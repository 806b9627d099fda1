/*
 * Combines the input, the stored second source and the ramp length in one cross-fade stage.
 */
#include "audio/effects/join_effect.h"

#include "audio/effects/edge_cross_fade_source.h"

LSoundSource& JoinEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  out = MakeSource<LEdgeCrossFadeSource>(input, secondSource, rampFrames);
  return out;
}
