#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream/filter_source.h"

class LCrossFadeSource;

// The processing stage that LCrossFadeSource::Wrap puts at the end of the player's chain. Every
// block it delivers is appended to the owner's history ring; Seek moves the ring's write index
// with the position, so after a seek back the ring holds what was delivered before for the frames
// about to be read again, and while the owner's flag is set the next Read fades from that old
// rendering to the new one (linear ramp over the block). Sources of more than 32 channels pass
// through unfaded. Owned through LSoundSource handles; its owner must outlive it. Read on the
// player's fill thread under the player's lock; Read allocates nothing.
class LCrossFadeStage : public LFilterSource {
 public:
  // Working buffer: 8192 frames of 32 channels.
  static constexpr int64_t kScratchSamples = 262144;
  static constexpr uint32_t kMaxFadeChannels = 32;

  LCrossFadeStage(const LSoundSource& source, LCrossFadeSource* owner);
  ~LCrossFadeStage() override;

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;

 private:
  // Appends `samples` samples to the owner's history ring, wrapping at its end.
  void AppendToHistory(const float* samples, uint64_t count);

  std::unique_ptr<float[]> scratch_;
  LCrossFadeSource* owner_;
};
