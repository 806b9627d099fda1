#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"

struct CacheBlock;

// The audio of one block: frames 0 .. block length, read from the block's cache entry starting at
// its start frame (or silence for a silence block). The block must outlive the source; it is a
// node of the list that the owning CacheBlockListSource keeps. Owned through LSoundSource handles;
// one reading thread.
class CacheBlockSource : public LSoundSourceBase {
 public:
  CacheBlockSource(const CacheBlock& block, int32_t rateHz, uint8_t channels);

  void Read(float* out, int64_t frames) override { inner_->Read(out, frames); }
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;

 private:
  const CacheBlock& block_;
  LSoundSource inner_;
};
