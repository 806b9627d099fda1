#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"

// Plays its input in overlapping stretches with pauses between them, so that a typist can keep up
// without stopping the player: with F the frames of 5 seconds and g = (F / rate - F) / 2, every
// cycle plays P = F + g frames, then S = g frames of silence, then moves the input back by g frames
// and starts again. The first cycle begins g frames into its sound, so it plays F. At the rate 0.5
// that is 7.5 s played (5 s the first time), 2.5 s of pause, the last 2.5 s heard again.
//
// Positions, length and seeks are the input's. Owned through LSoundSource handles; one reading
// thread.
class PausingPlaybackSource : public LFilterSource {
 public:
  static constexpr double kDefaultRate = 0.5;
  static constexpr int64_t kSoundSeconds = 5;

  explicit PausingPlaybackSource(const LSoundSource& input, double rate = kDefaultRate);

  void Read(float* out, int64_t frames) override;

  // The cycle: frames of sound, of silence, and the counter of frames produced in this cycle.
  int64_t GetSoundFrames() const { return soundFrames_; }
  int64_t GetSilenceFrames() const { return silenceFrames_; }
  int64_t GetCycleCounter() const { return counter_; }

 private:
  int64_t soundFrames_ = 0;    // P
  int64_t silenceFrames_ = 0;  // S = g, also the step back
  int64_t counter_ = 0;        // c
};
