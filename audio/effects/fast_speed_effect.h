#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect for playing at high speeds by skipping short segments (above 8 times, where the
// time-stretch stops). Builds an LFastSpeedSource; no parameters shown, base fields saved only.
// Two forms: a fixed speed (the constructor), and the winding ramp (Ramp), which starts at one
// speed and reaches another after a time of output. Owned by its creator (the speed chain builds
// one on the stack); one thread at a time.
class FastSpeedEffect : public Effect {
 public:
  FastSpeedEffect(double playSpeed = 1.0,
                  double stepSize = 1.0,
                  int64_t start = 0,
                  uint8_t outputPositions = 0)
      : speed(playSpeed), step(stepSize), startMs(start), positionsInOutput(outputPositions) {}

  // The winding form: from `startSpeed` to `endSpeed` over `rampMs` of output, then held; it
  // starts where its input is.
  static FastSpeedEffect Ramp(double startSpeed,
                              double endSpeed,
                              int64_t rampMs,
                              uint8_t outputPositions);

  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;

  double speed;  // the fixed speed, or the ramp's start
  // Carried with the effect; the stage derives its own step from the speed.
  double step;
  int64_t startMs;
  uint8_t positionsInOutput;
  // The ramp form only.
  bool ramp = false;
  double endSpeed = 1.0;
  int64_t rampMs = 0;

 private:
  FastSpeedEffect(double startSpeed, double end, int64_t rampTimeMs, uint8_t outputPositions, bool)
      : speed(startSpeed),
        step(1.0),
        startMs(0),
        positionsInOutput(outputPositions),
        ramp(true),
        endSpeed(end),
        rampMs(rampTimeMs) {}
};
