#pragma once

#include <cstdint>
#include <memory>

#include "audio/codecs/sink_adapter.h"

// Sink adapter that takes frames at its own rate and writes them to the wrapped sink at that
// sink's rate: a polyphase windowed-sinc filter of 15 taps per phase (the design of the resample
// stage, shortened), L phases, M input frames per L output frames. Output frames come in blocks of
// up to kBlockFrames. Its tail (half the filter) is flushed by the finish step, by Truncate and
// by the destructor. Owned through LSoundSink handles; one thread at a time.
class ResampleSink : public LSinkAdapter {
 public:
  static constexpr int32_t kTaps = 15;
  // Zero frames the input starts with (half the filter), and appended to flush the tail.
  static constexpr int64_t kLeadFrames = 7;
  static constexpr int64_t kFlushFrames = 8;
  // Input buffer: one block plus the filter's history.
  static constexpr int64_t kInputFrames = kBlockFrames + kTaps;

  // `mode` 0 converts by the exact ratio of the rates, anything else by the best approximation.
  ResampleSink(int32_t rateHz, const LSoundSink& wrapped, int32_t mode);
  ~ResampleSink() override;

  void Write(const float* in, int64_t frames) override;
  // Flushes the tail, then cuts the wrapped sink to the frame matching `frames`.
  void Truncate(int64_t frames) override;

  int64_t GetPhases() const { return phases_; }
  int64_t GetStep() const { return step_; }

 protected:
  void FlushTail() override;

 private:
  // Adds `frames` frames (zeros when `in` is null) and filters what can be filtered.
  void Append(const float* in, int64_t frames);
  void Process();
  void PassOutput();
  void Restart();

  int64_t phases_ = 1;  // L
  int64_t step_ = 1;    // M
  int64_t phase_ = 0;
  std::unique_ptr<float[]> taps_;    // L x kTaps
  std::unique_ptr<float[]> input_;   // kInputFrames frames
  std::unique_ptr<float[]> output_;  // kBlockFrames frames
  int64_t inputFrames_ = 0;
  int64_t outputFrames_ = 0;
  // Input frames still to be passed over: a large step can jump beyond the buffered input.
  int64_t skipFrames_ = 0;
};

// `sink` itself when its rate is `rateHz`, else a ResampleSink from `rateHz` to it.
LSoundSink CreateResampleSink(int32_t rateHz, const LSoundSink& sink, int32_t mode);
