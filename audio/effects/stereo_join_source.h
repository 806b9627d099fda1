#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// Joins two sources into one stereo source: the left one (mixed to mono) gives the left channel,
// the right one (mixed to mono and resampled to the left's rate) the right channel. Position and
// length are the left's; a seek moves both. Owned through LSoundSource handles; read by one thread
// at a time.
class LStereoJoinSource : public LFilterSource {
 public:
  static constexpr int64_t kBlockFrames = 8192;

  LStereoJoinSource(const LSoundSource& left, const LSoundSource& right);

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;

 private:
  // `left` and `right` already mono, `right` at `rateHz`.
  LStereoJoinSource(const LSoundSource& left, const LSoundSource& right, int32_t rateHz);

  LSoundSource right_;
  LArray<float> work_;  // kBlockFrames mono samples
};
