/*
 * Finds a frame's entry by halving the range between two bounds, then optionally steps to a key
 * frame. The entries must be in ascending order of the field searched.
 */
#include "video/media/video_frame_index.h"

uint64_t FindIndexEntry(const LVector<VideoFrameIndexEntry>& entries, int64_t value, int mode) {
  const uint64_t count = entries.count;
  if (!entries.data || count == 0)
    return 0;
  const bool byPosition = (mode & kIndexByPosition) != 0;
  uint64_t lo = 0;
  uint64_t hi = count;
  while (hi - lo > 1) {
    const uint64_t mid = (lo + hi) / 2;
    const int64_t v = byPosition ? entries[mid].position : entries[mid].decodeTime;
    // An equal value moves both bounds to mid, which ends the loop. For 100 in 0, 40, 80, 120, lo
    // becomes 2, then hi becomes 3, and entry 2 is the answer.
    if (v >= value)
      hi = mid;
    if (v <= value)
      lo = mid;
  }
  if (mode & kIndexBackToKeyFrame) {
    // Testing before the decrement lets the unsigned index visit lo down to 0 without wrapping.
    for (uint64_t i = lo + 1; i-- > 0;)
      if (entries[i].keyFrame)
        return i;
    return 0;
  }
  if (mode & kIndexForwardToKeyFrame) {
    for (uint64_t i = lo + 1; i < count; ++i)
      if (entries[i].keyFrame)
        return i;
    return count - 1;
  }
  return lo;
}
