#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream/filter_source.h"

// Folds a source of any channel count down to stereo, with its own left and right level for every
// input channel. Levels come as lists of a count byte followed by that many signed whole-dB
// levels (-126..127, 129 = silence), one per input channel; channels a list does not name get no
// share of that side. Built by the main window; owned through LSoundSource handles; one reading
// thread.
class LPanMixSource : public LFilterSource {
 public:
  static constexpr uint32_t kMaxInputChannels = 256;
  static constexpr int64_t kBlockFrames = 8192;
  static constexpr float kMaxAmplitude = 16.0f;

  // A null list is an empty one.
  LPanMixSource(const LSoundSource& input, const uint8_t* leftLevels, const uint8_t* rightLevels);
  ~LPanMixSource() override;

  void Read(float* out, int64_t frames) override;

  float GetLeftGain(uint32_t inputChannel) const { return leftGain_[inputChannel]; }
  float GetRightGain(uint32_t inputChannel) const { return rightGain_[inputChannel]; }

 private:
  uint32_t inputChannels_;
  float leftGain_[kMaxInputChannels] = {};
  float rightGain_[kMaxInputChannels] = {};
  std::unique_ptr<float[]> buffer_;
};
