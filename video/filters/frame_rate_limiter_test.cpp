/*
 * Checks the two rate filters on sources whose frame times are fixed in advance. TimedFrames tags
 * each frame with its index, so a test can tell which source frame was handed out as well as the
 * time it was stamped with. ReadAll collects these pairs, and the expectations follow from
 * intervals rounded to whole milliseconds.
 */
#include "video/filters/frame_rate_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "video/filters/constant_rate_filter.h"
#include "video/filters/frame_sources_for_testing.h"
#include "video/filters/look_ahead_video_source.h"

namespace {

using tarvel::test::kNoLimit;
using tarvel::test::SyntheticFrames;
using tarvel::test::TimedFrames;

// One second of a 30 fps source: 0, 33, 67, 100, ...
LVideoSource ThirtyFps() {
  std::vector<int64_t> times;
  for (int i = 0; i < 30; ++i)
    times.push_back(std::llround(i * 1000.0 / 30.0));
  return LVideoSource::Make<TimedFrames>(times, 1000);
}

struct Out {
  int64_t time;
  uint32_t tag;
};

std::vector<Out> ReadAll(LVideoSource& source, int most) {
  std::vector<Out> out;
  VideoFrame frame;
  // The cap also ends the loop should a filter go on repeating a frame for ever.
  while (int(out.size()) < most && source.ReadFrame(nullptr, &frame, kNoLimit))
    out.push_back({frame.time, frame.tag});
  return out;
}

TEST(LVideoFrameRateLimiter, TenFpsOverThirtyHandsOutEveryThirdFrame) {
  LVideoSource source = ThirtyFps();
  LVideoSource limited = LVideoSource::WithRate(&source, 10.0);
  EXPECT_TRUE(source.Get()->Query(kVideoQueryCanReportNextTime, nullptr));  // now the look-ahead
  const std::vector<Out> out = ReadAll(limited, 4);
  ASSERT_EQ(out.size(), 4u);
  // The interval is 100 ms, and frames 0, 3, 6 and 9 lie exactly on its multiples, so no time
  // needs restamping.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].time, 100 * i);
    EXPECT_EQ(out[i].tag, uint32_t(3 * i));
  }
  ASSERT_TRUE(limited.Seek(500));
  VideoFrame frame;
  ASSERT_TRUE(limited.ReadFrame(nullptr, &frame, kNoLimit));
  // Frame 15 lies at exactly 500 ms and, as the first after the seek, passes without waiting for
  // an interval.
  EXPECT_EQ(frame.time, 500);
}

TEST(LVideoFrameRateLimiter, FpsZeroBehavesAsThirty) {
  LVideoSource source = ThirtyFps();
  LVideoSource limited = LVideoSource::WithRate(&source, 0.0);
  EXPECT_EQ(limited.Get()->GetFrameRate(), 30.0);
  const std::vector<Out> out = ReadAll(limited, 6);
  ASSERT_EQ(out.size(), 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(out[i].tag, uint32_t(i));  // a 30 fps source loses nothing

  // A default-made source is in error, and WithRate answers it with another such source.
  LVideoSource broken;
  EXPECT_TRUE(LVideoSource::WithRate(&broken, 10.0).HasError());
}

TEST(LVideoConstantRateFilter, RepeatsTheFrameBeforeAGapEveryInterval) {
  LVideoSource source =
      LVideoSource::Make<TimedFrames>(std::vector<int64_t>{0, 40, 80, 1080, 1120}, 1160);
  // The range runs past the source's length of 1160, so every output falls inside it. 30 fps gives
  // an interval of 33 ms.
  LVideoSource constant = LVideoSource::WrapFiltered(&source, 0, 5000, 30.0);
  const std::vector<Out> out = ReadAll(constant, 100);
  // Frame 2 (80 ms) fills the gap at 33 ms steps until frame 3 is due.
  std::vector<int64_t> gap;
  for (const Out& o : out)
    if (o.tag == 2)
      gap.push_back(o.time);
  // The last repeat is at 80 + 30 x 33 = 1070; another would come at 1103, after frame 3 is due at
  // 1080.
  ASSERT_EQ(gap.size(), 31u);
  for (size_t i = 0; i < gap.size(); ++i)
    EXPECT_EQ(gap[i], 80 + 33 * int64_t(i));
  // After the gap, each frame more than an interval before the next is shown twice.
  const Out tail[] = {{1080, 3}, {1113, 3}, {1120, 4}, {1153, 4}};
  ASSERT_GE(out.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out[out.size() - 4 + i].tag, tail[i].tag);
    EXPECT_EQ(out[out.size() - 4 + i].time, tail[i].time);
  }
  for (size_t i = 1; i < out.size(); ++i)
    EXPECT_GT(out[i].time, out[i - 1].time);
}

TEST(LVideoConstantRateFilter, ARateOfZeroOrBelowIsErrorTwo) {
  for (double fps : {0.0, -25.0}) {
    LVideoSource source = LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 4, 4, 3, nullptr);
    LVideoSource constant = LVideoSource::WrapFiltered(&source, 0, 1000, fps);
    EXPECT_EQ(constant.Get()->GetError(), 2) << fps;
    // The source itself runs at 25 fps, so 30.0 shows that the error state has reset the rate.
    EXPECT_EQ(constant.Get()->GetFrameRate(), 30.0);
  }
}

TEST(MakeLookAhead, KeepsASourceThatCanTellItsNextTime) {
  LVideoSource source = LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 4, 4, 3, nullptr);
  LVideoSource ahead = LVideoSource::MakeLookAhead(source);
  EXPECT_NE(ahead.Get(), source.Get());
  // A second call must return the same object, not stack another look-ahead on top.
  EXPECT_EQ(LVideoSource::MakeLookAhead(ahead).Get(), ahead.Get());
}

}  // namespace
