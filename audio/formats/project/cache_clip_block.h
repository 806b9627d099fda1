#pragma once

#include "audio/stream/sound_source.h"

class CacheBlockList;
class LWaitInterface;

// One block of an imported clip, and where it goes.
struct ClipBlockRequest {
  const char* caption = "";            // shown while the block is stored
  CacheBlockList* clipList = nullptr;  // the clip's block list, appended to
  LSoundSource blockSource;
};

// Renders the block source whole into a new entry of the shared sound cache and appends one block
// for it (the new id, the source's rate and channels) to the clip list. 0 done, 2 when nothing was
// appended (no free id, nothing rendered), or the cache writer's result (1 cancelled, 2 failed).
// The caller's thread; `wait` may be null.
[[nodiscard]] int CacheClipBlock(LWaitInterface* wait, ClipBlockRequest& request);
