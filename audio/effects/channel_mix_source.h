#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// Up- or down-mix stage from the input's channel count to a target count. Each conversion is its
// own subclass (made by Create) that differs only in how a frame is mixed; the fixed mixes of 5.1
// and 7.1 sources weigh centre and surround channels by -3 dB. Mixes sum without halving, so the
// stage's maximum amplitude is the input's times the largest sum of weights of an output channel.
// Built by ChannelMixEffect; owned through LSoundSource handles; read by one thread at a time.
class LChannelMixSource : public LFilterSource {
 public:
  // Frames mixed per pass through the work buffer.
  static constexpr int64_t kBlockFrames = 8192;
  // -3 dB.
  static constexpr float kMinus3Db = 0.70794576f;

  // The stage for the input's channel count and `channels` (a target of 0 gives 1 channel and
  // kSourceBadFormat).
  static LChannelMixSource* Create(const LSoundSource& input, uint8_t channels);
  // Largest sum of absolute weights of an output channel when mixing `from` channels to `to`.
  static float WeightSum(uint32_t from, uint32_t to);

  void Read(float* out, int64_t frames) override;

 protected:
  LChannelMixSource(const LSoundSource& input, uint8_t channels);
  ~LChannelMixSource() override = default;

  // Mixes `frames` frames of `in` (input channels) into `out` (output channels).
  virtual void Mix(const float* in, float* out, int64_t frames) const = 0;

  uint32_t inputChannels_;

 private:
  LArray<float> work_;  // input channels x kBlockFrames
};
