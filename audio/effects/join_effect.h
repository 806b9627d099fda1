#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect that joins a processed source to a second one: the stage (LEdgeCrossFadeSource) fades
// from the second source into the input over `rampFrames` at the start and back at the end.
// Saves the base fields only. Owned by its creator; one thread at a time.
class JoinEffect : public Effect {
 public:
  JoinEffect(const LSoundSource& second, int64_t ramp) : secondSource(second), rampFrames(ramp) {}

  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;

  LSoundSource secondSource;
  int64_t rampFrames;
};
