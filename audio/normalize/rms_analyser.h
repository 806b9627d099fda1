#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"

// Measures the mean square of the frames above -48 dB (frame energy, frame_energy.h) and reports
// it as an amplitude rounded to whole dB. Made for one measurement; owned through LSoundSink
// handles; one writing thread.
class RmsAnalyser : public LSoundSinkBase {
 public:
  RmsAnalyser(int32_t rateHz, uint8_t channels);

  void Write(const float* in, int64_t frames) override;
  // 10^(dB / 20) of the mean square's whole-dB level; 0 when no frame counted.
  float GetResult() override;

 private:
  double energy_ = 0.0;
  int64_t counted_ = 0;
  float gate_;
};
