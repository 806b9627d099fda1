#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"

// Measures the largest sample magnitude of what is written to it, and the frame where it first
// (or, with a reference frame, nearest to that frame) occurs. Made for one measurement; owned
// through LSoundSink handles; one writing thread.
class PeakAnalyser : public LSoundSinkBase {
 public:
  // `referenceFrame` -1: among equal peaks the last one wins.
  PeakAnalyser(int32_t rateHz, uint8_t channels, int64_t referenceFrame = -1);

  void Write(const float* in, int64_t frames) override;
  // The peak value.
  float GetResult() override { return peak_; }

  int64_t PeakFrame() const { return peakFrame_; }

 private:
  float peak_ = 0.0f;
  int64_t peakFrame_ = 0;
  int64_t referenceFrame_;
};
