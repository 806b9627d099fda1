#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// One-pole low-pass stage: each channel follows y += (x - y) x a with a = 1 - exp(-2 pi fc / rate),
// its state starting at 0 and cleared after a seek. Built by LowPassEffect (the speech recogniser
// uses one at 4000 Hz). Owned through LSoundSource handles; read by one thread at a time.
class LLowPassSource : public LFilterSource {
 public:
  LLowPassSource(const LSoundSource& input, int32_t cutoffHz);

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;

  float Coefficient() const { return coefficient_; }

 private:
  float coefficient_;
  LArray<float> state_;  // one value per channel
};
