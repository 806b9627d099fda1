/*
 * Builds a playback chain by wrapping the input in stages: a reversal for a negative speed, then
 * one speed stage picked by magnitude.
 */
#include "audio/effects/variable_speed.h"

#include <cmath>

#include "audio/effects/fast_speed_effect.h"
#include "audio/effects/reverse_source.h"
#include "audio/effects/time_stretch_source.h"

LSoundSource& CreateVariableSpeedSource(LSoundSource& out,
                                        const LSpeedRequest& request,
                                        LSoundSource input) {
  if (request.speed < 0.0)
    input = MakeSource<LReverseSource>(input);
  const double speed = std::fabs(request.speed);
  // Exactly 8.0 still goes to the time-stretch; -9.0 is reversed, then skipped through at 9.0.
  if (speed > kMaxTimeStretchSpeed) {
    FastSpeedEffect fast(speed, 1.0, 0, request.positionsInOutput);
    return fast.CreateStream(out, input);
  }
  out = MakeSource<LTimeStretchSource>(input, request.positionsInOutput, speed);
  return out;
}
