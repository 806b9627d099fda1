#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect that mixes a source up or down to a target channel count with an LChannelMixSource.
// Saves the base fields only. Owned by its creator; one thread at a time.
class ChannelMixEffect : public Effect {
 public:
  explicit ChannelMixEffect(uint8_t targetChannels = 2) : channels(targetChannels) {}

  // The input itself when it is empty or failed, has 0 channels or the target count already, or
  // when the target is 0.
  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;

  uint8_t channels;
};
