#include "audio/effects/fast_speed_effect.h"

#include "audio/effects/fast_speed_source.h"

LSoundSource& FastSpeedEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  out = LSoundSource::Adopt(new LFastSpeedSource(input, speed, startMs, positionsInOutput));
  return out;
}
