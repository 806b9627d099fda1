#pragma once

#include <cstdint>

#include "core/text/containers.h"

// A frame's file offset and the delivered position of its first sample: where a seek may start
// decoding.
struct FlacSeekAnchor {
  int64_t position = 0;
  int64_t offset = 0;
};

// Frames of a FLAC stream whose delivered positions are known for certain, about one every
// kSpacingFrames, in rising order. The reader records frames as it decodes them (counting only
// frames that really decoded, so damaged frames are accounted for) and as the frame walker proves
// them intact; a seek starts from the last recorded frame before its target. Owned by the FLAC
// reader; one thread at a time.
class FlacSeekIndex {
 public:
  static constexpr int64_t kSpacingFrames = 1 << 15;

  // Starts over with only the first frame, delivered from position 0.
  void Start(int64_t firstFrameOffset);

  // A frame at file `offset` whose samples are delivered from `position`, reached by decoding or
  // walking in order from a recorded frame. Recorded when it lies far enough beyond the last one.
  void Record(int64_t position, int64_t offset);

  // The last recorded frame at or before `target`.
  FlacSeekAnchor FindAnchor(int64_t target) const;

  uint64_t EntryCount() const { return entries_.count; }
  const FlacSeekAnchor& Last() const { return entries_[entries_.count - 1]; }

 private:
  LVector<FlacSeekAnchor> entries_;
};
