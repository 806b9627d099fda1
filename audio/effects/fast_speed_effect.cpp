#include "audio/effects/fast_speed_effect.h"

#include "audio/effects/fast_speed_source.h"

LSoundSource& FastSpeedEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  out = MakeSource<LFastSpeedSource>(input, speed, startMs, positionsInOutput);
  return out;
}
