#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"

// A sink that discards everything written to it: the stand-in for a sink that could not be made.
class LNullSink : public LSoundSinkBase {
 public:
  LNullSink(int32_t rateHz, uint8_t channels, int32_t descriptor);

  // Marks the sink as failed; what LSoundSink::Reset leaves behind.
  void SetError() { error_ = 1; }

  void Write(const float*, int64_t) override {}
  void Truncate(int64_t) override {}
};
