#pragma once

#include <cstdint>

#include "core/text/containers.h"

// One video packet of a frame index: its decoding and presentation times in the stream's time
// base (shifted by the start offset), its byte position in the file (-1 for trailing entries) and
// whether it is a key frame. Packed: copies of the array rely on the 25-byte stride.
#pragma pack(push, 1)
struct VideoFrameIndexEntry {
  int64_t decodeTime = 0;
  int64_t presentTime = 0;
  int64_t position = 0;
  uint8_t keyFrame = 0;
};
#pragma pack(pop)
static_assert(sizeof(VideoFrameIndexEntry) == 25);

// Where every frame of a video stream lies, and the stream's true duration. Owned by its maker.
struct VideoFrameIndex {
  int64_t durationMs = 0;
  LVector<VideoFrameIndexEntry> entries;
};

// Modes of FindIndexEntry, combinable.
inline constexpr int kIndexBackToKeyFrame = 1;
inline constexpr int kIndexForwardToKeyFrame = 2;
inline constexpr int kIndexByPosition = 4;

// The entry for `value` (a decoding time, or a byte position with kIndexByPosition) by binary
// search: the last entry whose value is not larger, entry 0 when all others are larger; then back
// to the nearest key frame at or before it, or forward to the first key frame after it (the last
// entry when there is none). 0 for an empty array.
uint64_t FindIndexEntry(const LVector<VideoFrameIndexEntry>& entries, int64_t value, int mode);
