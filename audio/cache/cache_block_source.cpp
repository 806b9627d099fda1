/*
 * Presents a window of one cache entry as a source that starts at 0: the constructor picks file or
 * silence and moves it to the block's start, and later position calls shift by that same amount.
 */
#include "audio/cache/cache_block_source.h"

#include "audio/cache/cache_block_list.h"
#include "audio/cache/cache_block_reader.h"
#include "audio/cache/silence_block_source.h"
#include "audio/cache/sound_cache.h"

CacheBlockSource::CacheBlockSource(const CacheBlock& block, int32_t rateHz, uint8_t channels)
    : LSoundSourceBase(rateHz, channels, kDefaultMaxAmplitude), block_(block) {
  if (block_.id == kCacheSilenceId) {
    inner_ = MakeSource<SilenceBlockSource>(rate_, channels_, block_.lengthFrames);
  } else {
    char path[kPathSize];
    LSoundCache::Shared().GetFilePath(block_.id, kCacheAudExtension, path);
    inner_ = MakeSource<CacheBlockReader>(rate_, channels_, path, block_.gain);
  }
  inner_->Seek(block_.startFrame);
}

// With startFrame 1000, an inner position of 1500 is reported as 500.
int64_t CacheBlockSource::GetPosition() {
  return inner_->GetPosition() - block_.startFrame;
}

int64_t CacheBlockSource::GetLength() {
  return block_.lengthFrames;
}

void CacheBlockSource::Seek(int64_t frame) {
  inner_->Seek(frame + block_.startFrame);
}
