#include "audio/formats/flac/flac_seek_index.h"

#include "platform/check/check.h"

void FlacSeekIndex::Start(int64_t firstFrameOffset) {
  entries_.Clear();
  // The first anchor fits in the room that Clear keeps, or in the first 8 elements, which the
  // allocation guard always lets be tried.
  const bool added = entries_.Add(FlacSeekAnchor{0, firstFrameOffset});
  TARVEL_CHECK(added);
}

void FlacSeekIndex::Record(int64_t position, int64_t offset) {
  const FlacSeekAnchor& last = Last();
  if (position >= last.position + kSpacingFrames && offset > last.offset)
    (void)entries_.Add(FlacSeekAnchor{position, offset});  // without it, seeks start further back
}

FlacSeekAnchor FlacSeekIndex::FindAnchor(int64_t target) const {
  uint64_t low = 0;
  uint64_t high = entries_.count;  // entries_[low] <= target < entries_[high]
  while (high - low > 1) {
    const uint64_t middle = low + (high - low) / 2;
    if (entries_[middle].position <= target)
      low = middle;
    else
      high = middle;
  }
  return entries_[low];
}
