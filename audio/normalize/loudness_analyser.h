#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"

// Measures a gated loudness: windows of 400 ms that start every 100 ms each take the energy of
// their frames (the largest channel sample, negatives as 0, squared; no gate); a finished window
// whose level is at least -70 dB and above the running level less 10 dB joins the running level
// (the root of the mean of the accepted windows' squares). Keeps four window records, never the
// audio. Made for one measurement; owned through LSoundSink handles; one writing thread.
class LoudnessAnalyser : public LSoundSinkBase {
 public:
  static constexpr int kWindows = 4;
  static constexpr float kAbsoluteGate = 0.00031622776f;        // -70 dB
  static constexpr double kRelativeGate = 0.31622776601683794;  // -10 dB
  static constexpr float kReference = 0.070794575f;             // -23 dB
  static constexpr float kEmptyWindowLevel = 0.70710677f;

  LoudnessAnalyser(int32_t rateHz, uint8_t channels);

  void Write(const float* in, int64_t frames) override;
  // The running level over the reference: a target of 1.0 brings the audio to -23 dB.
  float GetResult() override { return level_ / kReference; }

 private:
  struct Window {
    int64_t length = 0;
    int64_t frames = 0;
    float energy = 0.0f;
  };

  void CompleteWindow(Window& window);

  int64_t windowFrames_;
  int64_t hopFrames_;
  Window windows_[kWindows];
  int32_t current_ = 0;  // the window that completes next
  uint64_t accepted_ = 0;
  float level_ = 0.0f;
};
