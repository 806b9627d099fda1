#pragma once

#include <cstdint>

#include "audio/stream/filter_source.h"
#include "core/text/containers.h"

// Look-ahead limiter stage: audio passes in blocks, and a block whose peak exceeds the limit is
// scaled down by limit / peak. The gain ramps from block to block, looking two blocks ahead, so it
// has already fallen when a loud block begins. A source that stays under the limit passes bit for
// bit. Built by GainLimitEffect (the player puts one before the output when a source can exceed
// full scale). Owned through LSoundSource handles; read by one thread at a time.
class LLimiterSource : public LFilterSource {
 public:
  static constexpr int32_t kBlocksPerSecond = 35;
  static constexpr int32_t kGrowingBlocksPerSecond = 70;
  static constexpr int32_t kMinBlockFrames = 16;
  static constexpr int32_t kMaxBlockFrames = 8192;
  // A falling gain falls by at least this much per frame.
  static constexpr float kMinFallPerFrame = 1e-7f;

  LLimiterSource(const LSoundSource& input, float limit);

  void Read(float* out, int64_t frames) override;
  void Seek(int64_t frame) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;

  // Gain of a block whose largest absolute sample is `peak`: 1.0 at or under `limit`, else
  // limit / peak.
  static float BlockGain(float peak, float limit);
  // Gain change per frame from the running gain towards the block gains around it.
  static float Step(float gp, float gc, float gn, float gnn, float running, int32_t blockFrames);

  int32_t BlockFrames() const { return blockFrames_; }

 private:
  // Reads the three blocks after a start or seek.
  void Prime();
  // Reads one block into `block` and returns its gain.
  float ReadBlock(float* block);
  void Advance();

  float limit_;
  int32_t blockFrames_;
  LArray<float> blocks_[3];  // current, next, following
  float gp_ = 1.0f, gc_ = 1.0f, gn_ = 1.0f, gnn_ = 1.0f;
  float gain_ = 1.0f;
  float step_ = 0.0f;
  int32_t index_ = 0;  // frames of the current block delivered
  bool primed_ = false;
};
