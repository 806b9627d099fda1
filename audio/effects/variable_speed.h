#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"

// Speeds whose magnitude is above this are played by skipping (LFastSpeedSource) rather than by
// the time-stretch.
inline constexpr double kMaxTimeStretchSpeed = 8.0;

// What the caller wants of a variable-speed chain.
struct LSpeedRequest {
  // 1.0 = normal; negative plays backwards.
  double speed = 1.0;
  // Clear: positions and lengths in frames of the source (the player's use). Set: in frames of the
  // sped-up output.
  uint8_t positionsInOutput = 0;
};

// Sets `out` to a chain that plays `input` at the requested speed without changing its pitch and
// returns `out`: a reverse stage first for negative speeds, then the time-stretch up to 8 times
// and the skip-and-crossfade stage above. A chain is built at every speed (at exactly 1.0 the audio
// still passes the vocoder). `out` may be the handle `input` was copied from. Any thread.
LSoundSource& CreateVariableSpeedSource(LSoundSource& out,
                                        const LSpeedRequest& request,
                                        LSoundSource input);
