#pragma once

#include <cstdint>
#include <memory>

#include "audio/effects/resample_filter.h"
#include "audio/stream/filter_source.h"

// Sample-rate conversion stage: a polyphase windowed-sinc filter (63 taps) over a buffer of the
// input. Positions, lengths and seeks are converted between the two rates. Built by
// ResampleEffect; owned through LSoundSource handles; read by one thread at a time.
class LResampleSource : public LFilterSource {
 public:
  // Input frames the buffer holds besides the filter's history.
  static constexpr int64_t kBufferFrames = 32768;
  // The buffer is moved back to its start once this many frames have been taken.
  static constexpr int64_t kCompactAt = 32512;
  static constexpr int64_t kMaxReadFrames = 8192;
  // Read index of a fresh buffer: tap 31 then falls on buffer frame 63, the first input frame.
  static constexpr int64_t kStartIndex = 32;
  // Room asked of a growing input that reports nothing more yet.
  static constexpr int64_t kGrowingReadFrames = 64;
  // Frames held back from a growing input's length (the filter needs them after a frame).
  static constexpr int64_t kGrowingMargin = 33;

  // `mode` 0 converts by the exact ratio, anything else by the best approximation.
  LResampleSource(const LSoundSource& input, int32_t rateHz, int32_t mode);
  ~LResampleSource() override;

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  int32_t Query(int32_t code, void* io) override;

  const ResampleFilterDesign& Design() const { return design_; }

 private:
  static constexpr int64_t kTaps = ResampleFilterDesign::kTaps;

  void Refill();
  // Output frames for `inputFrames` input frames and an accumulator.
  int64_t ToOutputFrames(int64_t inputFrames, int64_t accumulator) const;

  ResampleFilterDesign design_;
  // phases x 63, for one and two channels laid out for the filter kernels (phases x 128)
  std::unique_ptr<float[]> taps_;
  std::unique_ptr<float[]> buffer_;  // channels x (kBufferFrames + 63), interleaved
  int64_t readIndex_ = kStartIndex;
  int64_t count_ = 0;
  int64_t accumulator_ = 0;
};
