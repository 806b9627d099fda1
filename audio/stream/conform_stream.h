#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"

// The conversion stages ConformStream uses; tests pass their own.
struct LConformStages {
  bool (*channelMix)(int32_t channels, LSoundSource& io);
  bool (*resample)(int32_t rateHz, LSoundSource& io);
};

// Wraps `io` so that it delivers `rateHz` and `channels`. Channels are mixed down before the
// resampler and up after it, so the resampler always works on the smaller channel count. A wanted
// rate below 1 means 44100 Hz. A conversion that is not available leaves that step undone.
void ConformStream(int32_t rateHz, int32_t channels, LSoundSource& io);
void ConformStream(int32_t rateHz,
                   int32_t channels,
                   LSoundSource& io,
                   const LConformStages& stages);
