#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// The stage of the high-pass effect: each sample minus a share (the strength in percent) of a
// one-pole low-pass of the output, which removes rumble below the corner frequency. At 100 % it is
// the input minus its low-passed self. Seeking re-reads a short stretch before the target so the
// filter has settled when audio is heard. Owned through LSoundSource handles; one reading thread.
class LOnePoleHighPassSource : public LFilterSource {
 public:
  // Frames read through the filter before a seek target.
  static constexpr int64_t kSettleFrames = 512;

  LOnePoleHighPassSource(const LSoundSource& input, int32_t frequencyHz, int32_t strengthPercent);

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;

  float GetCoefficient() const { return a_; }

 private:
  float a_;
  int32_t strengthPercent_;
  // The low-passed value of each channel.
  LArray<float> lowPassed_;
};
