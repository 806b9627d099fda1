/*
 * Runs FfmpegChannelLayoutToIndex over a table of channel masks, named and raw, including 0x5 and
 * 0, which must both answer -1.
 */
#include "video/media/ffmpeg_channel_layouts.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

TEST(FfmpegChannelLayoutToIndex, NamesTheTwentySevenLayouts) {
  struct Case {
    uint64_t mask;
    int32_t id;
  } cases[] = {
      {AV_CH_LAYOUT_MONO, 0},
      {AV_CH_LAYOUT_STEREO, 1},
      {AV_CH_LAYOUT_5POINT1_BACK, 13},
      {AV_CH_LAYOUT_5POINT1, 11},
      {0x63F, 22},
      {AV_CH_LAYOUT_7POINT1_WIDE, 23},
      {AV_CH_LAYOUT_OCTAGONAL, 25},
      {AV_CH_LAYOUT_STEREO_DOWNMIX, 26},
      {0x5, -1},
      {0, -1},
  };
  // The mask is printed in hex on failure, the form in which channel bits can be read.
  for (const Case& c : cases)
    EXPECT_EQ(FfmpegChannelLayoutToIndex(c.mask), c.id) << std::hex << c.mask;
}

}  // namespace
