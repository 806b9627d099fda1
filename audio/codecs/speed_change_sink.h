#pragma once

#include <cstdint>

#include "audio/codecs/sink_adapter.h"

// Sink adapter that declares a rate of its own and passes every Write and Truncate unchanged to
// the wrapped sink (a resampler whose rate differs): frames of sound played at another speed are
// thereby written at normal speed. Owned through LSoundSink handles; one thread at a time.
class SpeedChangeSink : public LSinkAdapter {
 public:
  SpeedChangeSink(int32_t rateHz, const LSoundSink& wrapped);

  void Write(const float* in, int64_t frames) override;
};

// Replaces `sink` by a sink that takes sound played at `percent` of normal speed and writes it to
// `sink` at normal speed: 200 makes the written sound twice as long, 50 half as long. The new
// sink's rate is 22050 Hz when `sink` runs at 11025 Hz or less, else 44100 Hz; its channels are
// `sink`'s. 0 and 100 leave `sink` as it is; a negative percent gives a null sink with the error
// flag set.
void CreateSpeedChangeSink(int32_t percent, LSoundSink& sink);
