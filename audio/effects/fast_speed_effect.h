#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect for playing at high speeds by skipping short segments (above 8 times, where the
// time-stretch stops). Builds an LFastSpeedSource; no parameters shown, base fields saved only.
// Owned by its creator (the speed chain builds one on the stack); one thread at a time.
class FastSpeedEffect : public Effect {
 public:
  FastSpeedEffect(double playSpeed = 1.0,
                  double stepSize = 1.0,
                  int64_t start = 0,
                  uint8_t outputPositions = 0)
      : speed(playSpeed), step(stepSize), startMs(start), positionsInOutput(outputPositions) {}

  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;

  double speed;
  // Carried with the effect; the stage derives its own step from the speed.
  double step;
  int64_t startMs;
  uint8_t positionsInOutput;
};
