#pragma once

#include <cstdint>

#include "audio/cache/cache_block_list.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"

// Plays a block list: its blocks one after another, one CacheBlockSource at a time, with silence
// past the end. Keeps its own copy of the list, so the blocks' references live as long as the
// source. An empty list gives status kSourceSilent. Owned through LSoundSource handles; one
// reading thread.
class CacheBlockListSource : public LSoundSourceBase {
 public:
  explicit CacheBlockListSource(const CacheBlockList& list);

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override { return totalFrames_; }
  void Seek(int64_t frame) override;

 private:
  // Back to the first block.
  void Rewind();
  // Moves on to the block after the current one.
  void NextBlock();

  CacheBlockList list_;
  int64_t totalFrames_;
  // The block that NextBlock opens next.
  const CacheBlock* nextBlock_ = nullptr;
  LSoundSource current_;
  int64_t framesBefore_ = 0;
};
