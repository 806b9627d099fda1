/*
 * Sums gated energy across calls and averages it only when the result is asked for.
 */
#include "audio/normalize/rms_analyser.h"

#include <cmath>

#include "audio/normalize/frame_energy.h"

RmsAnalyser::RmsAnalyser(int32_t rateHz, uint8_t channels)
    : LSoundSinkBase(rateHz, channels, -1), gate_(GateAmplitude(kAnalyserGateDb)) {}

void RmsAnalyser::Write(const float* in, int64_t frames) {
  if (frames <= 0)
    return;
  AddFrameEnergy(in, frames, channels_, gate_, &energy_, &counted_);
  framesWritten_ += frames;
}

float RmsAnalyser::GetResult() {
  if (counted_ == 0)
    return 0.0f;
  const float meanSquare = static_cast<float>(energy_ / static_cast<double>(counted_));
  // A mean square of 0.0125 is -19.03 dB, which becomes -19 and returns about 0.112.
  return static_cast<float>(std::pow(10.0, PowerToWholeDb(meanSquare) / 20.0));
}
