#pragma once

#include <cstdint>
#include <memory>

#include "audio/effects/resample_kernels.h"
#include "audio/stream/filter_source.h"

// Doubles the sample rate of its input with a half-band filter: every second output frame is an
// input frame unchanged, the frames between are interpolated by a 128-tap windowed sinc cut off
// at the input's Nyquist frequency. An output frame depends on nothing but the input frames around
// it, so a seek gives exactly the frames a continuous read gives. ResampleEffect puts it before a
// short polyphase stage when up-sampling by 4 or more. Owned through LSoundSource handles; read by
// one thread at a time.
class LHalfBandSource : public LFilterSource {
 public:
  // Input frames before and after the pair of frames an input frame gives that the filter reads.
  static constexpr int64_t kHistory = resample_kernels::kHalfBandPairs - 1;
  static constexpr int64_t kLookahead = resample_kernels::kHalfBandPairs;
  // Input frames interpolated per pass.
  static constexpr int64_t kBlockFrames = 4096;
  // Kaiser window parameter of the filter: rejects the images of the input's band by about 60 dB
  // from 1/32 of the input's Nyquist frequency above it.
  static constexpr double kBeta = 6.5;

  explicit LHalfBandSource(const LSoundSource& input);
  ~LHalfBandSource() override;

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override;

 private:
  // Makes the buffer hold input frames `first` to `end` - 1 (`first` never below first_).
  void Hold(int64_t first, int64_t end);

  float taps_[resample_kernels::kHalfBandPairs];
  // channels x (kHistory + kBlockFrames + kLookahead) input frames, interleaved, and room for
  // the interpolation's last block to read past them
  std::unique_ptr<float[]> in_;
  std::unique_ptr<float[]> odd_;  // the interpolated frames of one pass
  int64_t first_ = -kHistory;     // input frame at buffer frame 0
  int64_t held_ = kHistory;       // frames held from buffer frame 0 (zeros before the input)
  int64_t position_ = 0;          // next output frame
};
