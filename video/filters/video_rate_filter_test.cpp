#include "video/filters/video_rate_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/memory/memory.h"
#include "platform/testing/scoped_restore.h"
#include "video/filters/frame_sources_for_testing.h"
#include "video/source/video_source_filter.h"

namespace {

using tarvel::test::kNoLimit;
using tarvel::test::SyntheticFrames;
using tarvel::test::TimedFrames;

// The times of `count` frames 40 ms apart.
std::vector<int64_t> FrameTimesEvery40(int count) {
  std::vector<int64_t> times;
  for (int i = 0; i < count; ++i)
    times.push_back(int64_t(i) * 40);
  return times;
}

TEST(RateToFraction, FollowsTheTimeStretchersStep) {
  struct Case {
    int32_t rateHz;
    double rate;
    int64_t a, b;
  } cases[] = {{44100, 1.3, 256, 333},
               {44100, -0.5, 256, 128},
               {22050, 1.0, 128, 128},
               {8000, 2.0, 32, 64},
               {0, 1.5, 0, 0}};
  for (const Case& c : cases) {
    const RateFraction f = RateToFraction(c.rateHz, c.rate);
    EXPECT_EQ(f.a, c.a) << c.rateHz << " " << c.rate;
    EXPECT_EQ(f.b, c.b) << c.rateHz << " " << c.rate;
  }
}

TEST(ScaleByRationalRate, DividesByTheRateInSixtyFourBits) {
  struct Case {
    int64_t value;
    int32_t rateHz;
    double rate;
    int64_t expected;
  } cases[] = {
      {1000, 44100, 0.5, 2000},
      {10800000, 44100, 1.3, 8302702},  // three hours at 1.3x
      {8388608, 44100, 1.0, 8388608},   // past the 32-bit limit of value x 256
      {kVideoLengthUnknown, 44100, 1.3, kVideoLengthUnknown},
      {1000, 0, 0.5, 2000},  // no fraction: value / |rate|
      {1000, 44100, -2.0, 500},
      {1000, 44100, 0.0, 1000},  // a rate of 0 counts as 1
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleByRationalRate(c.value, c.rateHz, c.rate), c.expected)
        << c.value << " " << c.rate;
}

TEST(LVideoRateFilter, MapsTimesBothWaysAndSetsItsLength) {
  LVideoSource source = LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 4, 4, 100, nullptr);
  LVideoSource half = LVideoSource::MakeRateFilter(source, false, 44100, 0.5);
  auto* filter = static_cast<LVideoRateFilter*>(half.Get());
  EXPECT_EQ(filter->MapToOutputTime(1000), 2000);
  EXPECT_EQ(filter->MapToSourceTime(2000), 1000);
  EXPECT_EQ(half.GetLength(), 8000);
  VideoFrame frame;
  ASSERT_TRUE(half.Seek(2000));  // output time: source frame 25 at 1000 ms
  ASSERT_TRUE(half.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.time, 2000);

  LVideoSource threeHours = LVideoSource::Make<TimedFrames>(std::vector<int64_t>{0}, 10800000);
  EXPECT_EQ(LVideoSource::MakeRateFilter(threeHours, false, 44100, 1.3).GetLength(), 8302702);
}

// A move to the output time of a frame's clip time (the main window's position at its speed, or the
// time the filter handed the frame out at) shows that frame, not the one before it: the output
// time rounds down, and the way back may not round down again. Frames every 40 ms (25 fps) and
// every 33 or 34 ms (30 fps), at speeds whose steps are not whole milliseconds.
TEST(LVideoRateFilter, AMoveToAFramesOutputTimeShowsThatFrame) {
  std::vector<int64_t> thirtyPerSecond;
  for (int i = 0; i < 300; ++i)
    thirtyPerSecond.push_back(int64_t(i) * 1000 / 30);
  for (const std::vector<int64_t>& times : {FrameTimesEvery40(250), thirtyPerSecond}) {
    for (const double rate : {1.5, 1.25, 1.3, 0.75, 2.0, 0.5}) {
      LVideoSource source = LVideoSource::Make<TimedFrames>(times, times.back() + 40);
      LVideoSource filter = LVideoSource::MakeRateFilter(source, false, 44100, rate);
      int wrong = 0;
      for (size_t i = 0; i < times.size(); ++i) {
        ASSERT_TRUE(filter.Seek(ScaleByRationalRate(times[i], 44100, rate)));
        VideoFrame frame;
        ASSERT_TRUE(filter.ReadFrame(nullptr, &frame, kNoLimit));
        if (frame.tag != uint32_t(i) && ++wrong <= 3)
          ADD_FAILURE() << "at " << rate << " the frame at " << times[i] << " ms, moved to at "
                        << ScaleByRationalRate(times[i], 44100, rate) << ", shows frame "
                        << frame.tag << " (" << times[frame.tag] << " ms)";
      }
      EXPECT_EQ(wrong, 0) << "frames shown for another's time at " << rate;
    }
  }
}

TEST(LVideoRateFilter, RateZeroOrNearOnePassesFramesThroughUntouched) {
  for (double rate : {0.0, 1.0 + 1e-17, 1e-17}) {
    LVideoSource source = LVideoSource::Make<TimedFrames>(std::vector<int64_t>{0, 37, 91}, 120);
    LVideoSource filter = LVideoSource::MakeRateFilter(source, true, 44100, rate);
    EXPECT_EQ(static_cast<LVideoRateFilter*>(filter.Get())->GetRate(), 1.0);
    for (int64_t expected : {0, 37, 91}) {
      VideoFrame frame;
      ASSERT_TRUE(filter.ReadFrame(nullptr, &frame, kNoLimit)) << rate;
      EXPECT_EQ(frame.time, expected) << rate;
    }
  }
}

// Source frames of a 10 s clip in the order and at the times backwards play hands them out.
void ExpectBackwardsOverTenSeconds() {
  LVideoSource source = LVideoSource::Make<TimedFrames>(FrameTimesEvery40(250), 10000);
  LVideoSource backwards = LVideoSource::MakeRateFilter(source, false, 44100, -1.0);
  int64_t previousSourceTime = 10000;
  for (int i = 249; i >= 0; --i) {
    VideoFrame frame;
    ASSERT_TRUE(backwards.ReadFrame(nullptr, &frame, kNoLimit)) << i;
    EXPECT_EQ(frame.tag, uint32_t(i));
    EXPECT_EQ(frame.time, 10000 - previousSourceTime);
    EXPECT_EQ(frame.image.GetPlane()[0], uint8_t(i * 7));
    previousSourceTime = int64_t(i) * 40;
  }
  VideoFrame frame;
  EXPECT_FALSE(backwards.ReadFrame(nullptr, &frame, kNoLimit));
}

TEST(LVideoRateFilter, PlaysBackwardsInChunksNewestFirst) {
  ExpectBackwardsOverTenSeconds();
}

// A filter that counts the reads of the source it wraps.
class CountedReads : public LVideoSourceFilter {
 public:
  using LVideoSourceFilter::LVideoSourceFilter;
  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override {
    ++reads;
    return LVideoSourceFilter::ReadFrame(owner, frame, limitMs);
  }
  int reads = 0;
};

// Backwards, a move to where reading stands (a player that starts playing from the still frame it
// read there) goes on with the frames already decoded; a move anywhere else decodes anew.
TEST(LVideoRateFilter, BackwardsAMoveToWhereReadingStandsKeepsTheDecodedFrames) {
  LVideoSource counted = LVideoSource::Make<CountedReads>(
      LVideoSource::Make<TimedFrames>(FrameTimesEvery40(250), 10000));
  auto* source = static_cast<CountedReads*>(counted.Get());
  LVideoSource backwards = LVideoSource::MakeRateFilter(counted, false, 44100, -1.0);
  auto* filter = static_cast<LVideoRateFilter*>(backwards.Get());
  const int64_t at = filter->MapToOutputTime(7990);  // source frame 199 shows at 7.99 s
  ASSERT_TRUE(backwards.Seek(at));
  VideoFrame frame;
  ASSERT_TRUE(backwards.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.tag, 199u);
  const int decoded = source->reads;
  EXPECT_GT(decoded, 1) << "a chunk ending at the position";

  ASSERT_TRUE(backwards.Seek(at));
  ASSERT_TRUE(backwards.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.tag, 198u) << "the frame before the one shown there";
  EXPECT_EQ(frame.time, at) << "handed out at the position moved to";
  EXPECT_EQ(source->reads, decoded) << "nothing decoded again";

  // Elsewhere, even within the chunk, the frames handed out are gone: it is decoded anew.
  ASSERT_TRUE(backwards.Seek(filter->MapToOutputTime(7500)));
  ASSERT_TRUE(backwards.ReadFrame(nullptr, &frame, kNoLimit));
  EXPECT_EQ(frame.tag, 187u);
  EXPECT_GT(source->reads, decoded);
}

// Free memory below 100 MiB: the chunks shrink to one frame.
class LowMemory : public LMemoryMeasures {
 public:
  bool DataLimit(uint64_t* bytes, bool* unlimited) override {
    *bytes = 0;
    *unlimited = true;
    return true;
  }
  bool DataSize(uint64_t* bytes) override {
    *bytes = 0;
    return true;
  }
  bool ReclaimableBytes(uint64_t* bytes) override {
    *bytes = 50ull << 20;
    return true;
  }
  bool FreeBytes(uint64_t* bytes) override {
    *bytes = 50ull << 20;
    return true;
  }
};

TEST(LVideoRateFilter, PlaysBackwardsFrameByFrameWithLittleMemory) {
  LowMemory measures;
  ScopedRestore restore = SetMemoryMeasuresForTesting(&measures);
  ASSERT_LE(GetAvailableMemory(), int64_t(100) << 20);
  ExpectBackwardsOverTenSeconds();
}

TEST(LVideoRateFilter, SlowMotionBlendsOneFrameBetweenTheTwoOfEachPair) {
  // Blue bytes 0, 7, 14, 21 at 0, 40, 80, 120 ms; the blends fall half-way.
  LVideoSource source = LVideoSource::Make<TimedFrames>(FrameTimesEvery40(4), 160);
  LVideoSource slow = LVideoSource::MakeRateFilter(source, true, 44100, 0.5);
  struct Expected {
    int64_t time;
    uint8_t blue;
  } expected[] = {{0, 0}, {40, 3}, {80, 7}, {160, 14}, {200, 17}, {240, 21}};
  for (const Expected& e : expected) {
    VideoFrame frame;
    ASSERT_TRUE(slow.ReadFrame(nullptr, &frame, kNoLimit)) << e.time;
    EXPECT_EQ(frame.time, e.time);
    EXPECT_EQ(frame.image.GetPlane()[0], e.blue) << e.time;
  }
}

}  // namespace
