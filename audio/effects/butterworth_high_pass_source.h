#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// The stage of the spectral high-pass effect: a second-order Butterworth high-pass per channel,
// used by the special audio process with a cut-off of 450 Hz to take hum and rumble out of
// incoming dictations. A seek clears the filter history. Owned through LSoundSource handles; one
// reading thread.
class LButterworthHighPassSource : public LFilterSource {
 public:
  // The stage reports this maximum amplitude whatever its input's.
  static constexpr float kMaxAmplitude = 4194303.0f;
  // Used when the cut-off or the rate is below 1.
  static constexpr uint32_t kFallbackCutoffHz = 10;
  static constexpr uint32_t kFallbackRateHz = 44100;

  // Filter state and coefficients of one channel (floats, as stored).
  struct Channel {
    float x1, x2, y1, y2;
    float a1, a2, b0, b1;
  };

  LButterworthHighPassSource(const LSoundSource& input, int32_t cutoffHz);

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;

  const Channel& GetChannelForTesting(uint32_t channel) const { return channelState_[channel]; }

 private:
  LArray<Channel> channelState_;
  uint32_t cutoffHz_;
};
