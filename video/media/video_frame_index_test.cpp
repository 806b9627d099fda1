#include "video/media/video_frame_index.h"

#include <gtest/gtest.h>

namespace {

TEST(FindIndexEntry, SearchesDecodeTimesAndStepsToKeyFrames) {
  // Decode times 0, 40, 80, 120 at byte positions 100, 200, 300, 400; key frames at 0 and 80.
  LVector<VideoFrameIndexEntry> entries;
  const struct {
    int64_t time;
    uint8_t key;
  } made[] = {{0, 1}, {40, 0}, {80, 1}, {120, 0}};
  for (const auto& m : made) {
    VideoFrameIndexEntry entry;
    entry.decodeTime = m.time;
    entry.presentTime = m.time;
    entry.position = 100 + m.time * 5 / 2;
    entry.keyFrame = m.key;
    ASSERT_TRUE(entries.Add(entry));
  }
  struct Case {
    int64_t value;
    int mode;
    uint64_t expected;
  } cases[] = {
      {100, 0, 2},
      {100, kIndexBackToKeyFrame, 2},
      {50, kIndexBackToKeyFrame, 0},
      {50, kIndexForwardToKeyFrame, 2},
      {10, kIndexForwardToKeyFrame, 2},
      {130, kIndexForwardToKeyFrame, 3},  // no key frame after: the last entry
      {-5, 0, 0},                         // all larger: entry 0
      {80, 0, 2},                         // an equal value ends the search there
      {50, kIndexBackToKeyFrame | kIndexForwardToKeyFrame, 0},  // back wins
      {250, kIndexByPosition, 1},
      {400, kIndexByPosition, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindIndexEntry(entries, c.value, c.mode), c.expected) << c.value << " " << c.mode;

  LVector<VideoFrameIndexEntry> none;
  EXPECT_EQ(FindIndexEntry(none, 100, kIndexForwardToKeyFrame), 0u);
}

}  // namespace
