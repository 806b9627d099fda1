#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"

// Replaces `sink` by a chain of adapters that takes frames of `rateHz` and `channels`: channels are
// mixed up after the resampler and down before it, so the resampler works on the smaller count.
// A channel pair no adapter handles leaves a null sink with the error flag set. Any thread.
void ConformSink(int32_t rateHz, uint8_t channels, LSoundSink& sink);
