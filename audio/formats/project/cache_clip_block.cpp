/*
 * Stores one source in the shared sound cache under a fresh id and, if frames came out, appends a
 * block for that id to the caller's list.
 */
#include "audio/formats/project/cache_clip_block.h"

#include "audio/cache/cache_block_list.h"
#include "audio/cache/sound_cache.h"
#include "core/threads/wait_interface.h"

int CacheClipBlock(LWaitInterface* wait, ClipBlockRequest& request) {
  LSoundCache& cache = LSoundCache::Shared();
  const uint16_t id = cache.NewId();
  if (id == kCacheNoId)
    return 2;
  if (wait)
    wait->SetStatusText(request.caption, 0);
  int64_t frames = 0;
  int result = cache.StoreSource(wait, request.blockSource, id, &frames);
  if (result == 0 && frames > 0) {
    request.clipList->Append(new CacheBlock(id, frames, 1.0f, 0));
    // Set only after an append, so a failed call leaves the list as it was.
    request.clipList->rateHz = request.blockSource.GetRate();
    request.clipList->channels = request.blockSource.GetChannels();
  } else if (result == 0) {
    result = 2;
  }
  // The block holds its own reference; the one NewId gave goes.
  cache.Release(id);
  return result;
}
