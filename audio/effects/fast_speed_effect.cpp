/*
 * Builds the fast-speed stage in one of two forms, chosen by the ramp flag that Ramp sets through
 * the private constructor.
 */
#include "audio/effects/fast_speed_effect.h"

#include "audio/effects/fast_speed_source.h"

FastSpeedEffect FastSpeedEffect::Ramp(double startSpeed,
                                      double endSpeed,
                                      int64_t rampMs,
                                      uint8_t outputPositions) {
  return FastSpeedEffect(startSpeed, endSpeed, rampMs, outputPositions, true);
}

LSoundSource& FastSpeedEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  if (ramp) {
    // startMs is not passed on, because a ramp stage begins at the input's current position.
    out = MakeSource<LFastSpeedSource>(input, LFastSpeedRamp{speed, endSpeed, rampMs},
                                       positionsInOutput);
    return out;
  }
  out = MakeSource<LFastSpeedSource>(input, speed, startMs, positionsInOutput);
  return out;
}
