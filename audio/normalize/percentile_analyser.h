#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"

// Measures the level that the loudest part of the audio reaches: the mean square of each block of
// frames (frame energy above -48 dB, frame_energy.h) goes as a whole-dB level into a histogram,
// and the result is the level at which the loudest (1 - percentile) of the blocks begin. Keeps
// only the histogram, never the audio. Made for one measurement; owned through LSoundSink handles;
// one writing thread.
class PercentileAnalyser : public LSoundSinkBase {
 public:
  // Bins for -48 .. +8 dB, and one for 9 dB and above.
  static constexpr int kBins = 58;
  static constexpr int kLowestCountedDb = -48;

  // `percentile` is a fraction (0.95); blocks of `blockFrames` frames (at least 1).
  PercentileAnalyser(int32_t rateHz, uint8_t channels, int64_t blockFrames, float percentile);

  void Write(const float* in, int64_t frames) override;
  // 10^(level / 20) of the percentile's bin; 0 when no block reached -48 dB. Computed once.
  float GetResult() override;

  // Frames of a block of `ms` milliseconds at `rateHz`.
  static int64_t BlockFrames(int64_t ms, int32_t rateHz);

 private:
  void CloseBlock();

  double energy_ = 0.0;
  int64_t counted_ = 0;
  float percentile_;
  int64_t blockFrames_;
  int64_t blocksCompleted_ = 0;
  int64_t blockFill_ = 0;  // frames of the current block
  uint32_t histogram_[kBins] = {};
  uint64_t countedBlocks_ = 0;
  bool computed_ = false;
  float result_ = 0.0f;
  float gate_;
};
