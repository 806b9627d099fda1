#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"

// Processing stage that multiplies every sample by a fixed gain; a gain of exactly 1.0 passes the
// samples bit for bit. Built by AmplifyEffect; owned through LSoundSource handles and read by one
// thread at a time.
class LGainSource : public LFilterSource {
 public:
  LGainSource(const LSoundSource& input, float gain);

  void Read(float* out, int64_t frames) override;

  float Gain() const { return gain_; }

 private:
  float gain_;
};
