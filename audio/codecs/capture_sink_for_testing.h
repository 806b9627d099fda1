#pragma once

// A sink for tests of the adapters: keeps every sample written, can be made to fail, and counts
// its finish step.

#include <cstdint>
#include <vector>

#include "audio/stream/sound_sink.h"

namespace tarvel::test {

class CaptureSinkForTesting : public LSoundSinkBase {
 public:
  CaptureSinkForTesting(int32_t rateHz, uint8_t channels) : LSoundSinkBase(rateHz, channels, -1) {}

  void Write(const float* in, int64_t frames) override {
    samples.insert(samples.end(), in, in + frames * channels_);
    framesWritten_ += frames;
    ++writes;
    if (failWrites)
      error_ = 1;
  }
  void Truncate(int64_t frames) override {
    if (frames > framesWritten_)
      return;
    framesWritten_ = frames < 0 ? 0 : frames;
    samples.resize(size_t(framesWritten_) * channels_);
  }
  bool Finish() override {
    ++finishes;
    if (failFinish)
      error_ = 1;
    return !HasError();
  }

  std::vector<float> samples;
  int writes = 0;
  int finishes = 0;
  bool failWrites = false;
  bool failFinish = false;
};

}  // namespace tarvel::test
