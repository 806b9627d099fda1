#pragma once

#include <cstdint>
#include <memory>

#include "audio/effects/resample_filter.h"
#include "audio/stream/filter_source.h"

// Sample-rate conversion stage: a polyphase windowed-sinc filter (63 taps, or 7 over an input
// doubled by LHalfBandSource) over a buffer of the input. Positions, lengths and seeks are
// converted between the two rates. Built by ResampleEffect; owned through LSoundSource handles;
// read by one thread at a time.
class LResampleSource : public LFilterSource {
 public:
  // Input frames the buffer holds besides the filter's history.
  static constexpr int64_t kBufferFrames = 32768;
  // The buffer is moved back to its start once this many frames have been taken.
  static constexpr int64_t kCompactAt = 32512;
  static constexpr int64_t kMaxReadFrames = 8192;
  // Room asked of a growing input that reports nothing more yet.
  static constexpr int64_t kGrowingReadFrames = 64;

  // Which filter a stage gets from its rates and mode: ResampleFilterDesign::For, or
  // ResampleFilterDesign::AfterDoubling over an LHalfBandSource.
  using DesignFunction = ResampleFilterDesign (*)(int32_t inRateHz,
                                                  int32_t outRateHz,
                                                  int32_t mode);

  // `mode` 0 converts by the exact ratio, anything else by the best approximation.
  LResampleSource(const LSoundSource& input,
                  int32_t rateHz,
                  int32_t mode,
                  DesignFunction design = &ResampleFilterDesign::For);
  ~LResampleSource() override;

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  int32_t Query(int32_t code, void* io) override;

  const ResampleFilterDesign& Design() const { return design_; }

 private:
  void Refill();
  // Read index of a fresh buffer: the centre tap then falls on buffer frame tapCount, where the
  // first input frame goes (32 for 63 taps). A growing input's length is held back by one frame
  // more than this (the filter needs the frames after a frame).
  int64_t StartIndex() const {
    return design_.tapCount - ResampleFilterDesign::CentreTap(design_.tapCount);
  }
  // Output frames for `inputFrames` input frames and an accumulator.
  int64_t ToOutputFrames(int64_t inputFrames, int64_t accumulator) const;

  ResampleFilterDesign design_;
  // phases x tapCount, for one and two channels laid out for the filter kernels
  std::unique_ptr<float[]> taps_;
  std::unique_ptr<float[]> buffer_;  // channels x (kBufferFrames + tapCount), interleaved
  int64_t readIndex_ = 0;
  int64_t count_ = 0;
  int64_t accumulator_ = 0;
};
