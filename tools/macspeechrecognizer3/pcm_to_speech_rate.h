#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/effects/resample_filter.h"

// Turns the audio a recogniser is fed into what the decoder takes: interleaved float frames of one
// or two channels at any rate (or 16-bit integers) become 16 kHz 16-bit mono, the two channels
// mixed to their mean and the rate converted by the audio engine's polyphase resampler, pushed
// block by block. Owned by one recogniser; one thread at a time.
class PcmToSpeechRate {
 public:
  static constexpr int32_t kSpeechRateHz = 16000;

  // Converts `frameCount` frames at `rateHz` and appends the result to `out`. A change of rate
  // starts the conversion afresh.
  void Append(const void* samples,
              int64_t frameCount,
              double rateHz,
              bool isStereo,
              bool isFloat,
              std::vector<int16_t>* out);
  // Appends what the resampler still holds back (its look-ahead) and starts afresh.
  void Flush(std::vector<int16_t>* out);

 private:
  void Configure(int32_t rateHz);
  void Drain(std::vector<int16_t>* out);

  int32_t rateHz_ = 0;
  ResampleFilterDesign design_;
  std::unique_ptr<float[]> taps_;
  // tapCount frames of history, then the frames not yet taken, then slack for the vector loads.
  std::vector<float> buffer_;
  int64_t count_ = 0;  // frames behind the history
  int64_t readIndex_ = 0;
  int64_t accumulator_ = 0;
  std::vector<float> work_;
};
