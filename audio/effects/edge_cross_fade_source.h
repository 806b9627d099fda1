#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream/filter_source.h"

// Plays a main source A whose first and last F frames are crossfaded with a second source B: the
// head fades from B's start into A, the tail fades from A into B's last F frames. So a processed
// recording joins its unprocessed surroundings without a jump. Positions, length and seeking are
// A's; the fade follows a frame counter that a seek does not move, so the stage is read once from
// the start. Owned through LSoundSource handles; one reading thread.
class LEdgeCrossFadeSource : public LFilterSource {
 public:
  static constexpr int64_t kBlockFrames = 8192;

  LEdgeCrossFadeSource(const LSoundSource& a, const LSoundSource& b, int64_t fadeFrames);
  ~LEdgeCrossFadeSource() override;

  void Read(float* out, int64_t frames) override;

 private:
  // Mixes `frames` frames of A and B into `out`: B x bWeight[i] + A x aWeight[i] per frame.
  void MixBlock(float* out, int64_t frames, const float* bWeight, const float* aWeight);

  LSoundSource second_;
  int64_t fadeFrames_;
  std::unique_ptr<float[]> fadeIn_;
  std::unique_ptr<float[]> fadeOut_;
  std::unique_ptr<float[]> bufferA_;
  std::unique_ptr<float[]> bufferB_;
  int64_t counter_ = 0;
  // Where B was last put for the tail; a tail read makes sure B stands there.
  bool tailPositioned_ = false;
};
