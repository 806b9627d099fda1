/*
 * Checks the reference-counted source handles, the null and error sources, the still picture
 * source, scaling, the filter base and the null sinks. Small sources defined here count their
 * destruction or carry a chosen size, and doubles for the picture loader and the scaler record or
 * check what they are given. Those doubles are installed through static setters and some write to
 * globals, so a test that installs one must clear it before it ends, and the recorded values are
 * reset where a count matters.
 */
#include "video/source/video_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "video/source/video_sink.h"
#include "video/source/video_source_filter.h"
#include "video/source/video_still_source.h"

namespace {

// A source that counts its destruction and hands out `frames` frames of a 4x2 picture.
class CountingSource : public LVideoSourceBase {
 public:
  CountingSource(int* destroyed, int frames, int64_t length)
      : destroyed_(destroyed), frames_(frames) {
    format_ = LImageFormat::Make(0, 4, 2);
    length_ = length;
  }
  ~CountingSource() override { ++*destroyed_; }

  bool ReadFrame(LWaitInterface*, VideoFrame* frame, uint32_t) override {
    if (next_ >= frames_) {
      length_ = 1234;  // learnt at the end
      return false;
    }
    // The bad frame still counts as delivered: only its picture is empty, so the refusal must come
    // from the filter.
    if (next_ == badFrame)
      frame->image.MakeEmpty();
    else
      frame->image.AllocateLikeDefault(format_);
    // Frame n is shown at n * 40 ms, the rule that Seek and Query below rely on.
    frame->time = next_++ * 40;
    return true;
  }
  bool Seek(int64_t ms) override {
    next_ = static_cast<int>(ms / 40);
    return true;
  }
  bool Query(int32_t id, void* data) override {
    if (id != kVideoQueryNextFrameTime)
      return false;
    static_cast<FrameTimeQuery*>(data)->time = next_ * 40;
    return true;
  }

  int badFrame = -1;  // this frame comes without a store

 private:
  // Not owned; it must outlive the source, whose destructor writes to it.
  int* destroyed_;
  int frames_;
  int next_ = 0;
};

TEST(VideoSource, NullSourceOutlivesAnyNumberOfHandles) {
  LVideoSourceBase* null = LVideoSourceBase::GetNullSource();
  // 5000 rounds exceed the null source's starting count of 1024, so handles that released it more
  // often than they retained it would run the count down to 0 and delete it.
  for (int i = 0; i < 5000; ++i) {
    LVideoSource handle;
    LVideoSource copy = handle;
    copy.Reset();
  }
  LVideoSource handle;
  EXPECT_EQ(handle.Get(), null);
  EXPECT_EQ(LVideoSourceBase::GetNullSource(), null);
  EXPECT_TRUE(handle.HasError());
  EXPECT_EQ(null->GetError(), 1);
  EXPECT_EQ(handle.GetLength(), 0);
  EXPECT_EQ(null->GetFormat().formatId, -1);
  EXPECT_EQ(null->GetFrameRate(), 30.0);
  VideoFrame frame;
  EXPECT_FALSE(handle.ReadFrame(nullptr, &frame, 0));
  EXPECT_FALSE(handle.Seek(0));
}

TEST(VideoSource, HandlesCountReferencesAndDestroyAtTheLast) {
  int destroyed = 0;
  {
    LVideoSource a = LVideoSource::Make<CountingSource>(&destroyed, 3, 120);
    LVideoSource b;
    b = a;
    b = b;  // itself: kept
    a = a;
    EXPECT_FALSE(a.HasError());
    a.Reset();
    EXPECT_TRUE(a.HasError());
    EXPECT_EQ(destroyed, 0);
    LVideoSource c(b);
    b.Release();
    EXPECT_EQ(b.Get(), LVideoSourceBase::GetNullSource());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(c.GetLength(), 120);
  }
  // c held the last reference and went with the scope; the self-assignments and the earlier
  // releases must not have destroyed the source too.
  EXPECT_EQ(destroyed, 1);
  // Attach of null points at the null source.
  LVideoSource fresh;
  fresh.Release();
  LVideoSource attached;
  attached.Release();
  EXPECT_TRUE(attached.HasError());
}

TEST(VideoSource, ErrorSourceCodesFollowTheCategoryRule) {
  // Category 0 takes detail 26 to 104 + 26 = 130 but treats 27 as 0; category 7 has no offset, so
  // 9 stays 9 and 40 becomes 0.
  struct Case {
    int32_t category;
    int32_t detail;
    uint8_t error;
  } cases[] = {{0, 0, 104}, {0, 27, 104}, {0, 26, 130}, {1, 5, 37},
               {2, 0, 80},  {3, 1, 57},   {7, 9, 9},    {7, 40, 0}};
  for (const Case& c : cases) {
    LVideoErrorSource source(c.category, c.detail);
    EXPECT_EQ(source.GetError(), c.error) << c.category << "/" << c.detail;
    // Code 0, from category 7 and detail 40, counts as no error, yet reads must still fail.
    EXPECT_EQ(source.HasError(), c.error != 0);
    EXPECT_EQ(source.GetFormat().formatId, -1);
    VideoFrame frame;
    EXPECT_FALSE(source.ReadFrame(nullptr, &frame, 0));
    EXPECT_FALSE(source.Query(kVideoQueryCanReportNextTime, nullptr));
  }
}

// The loader double: a 2x2 RGBA picture for "picture.png", nothing for any other path.
int LoadTestPicture(LWaitInterface*, LImageBuffer* destination, const char* path, int32_t option) {
  EXPECT_EQ(option, 3000);
  if (strcmp(path, "picture.png") != 0)
    return 0;
  destination->AllocateLikeDefault(LImageFormat::Make(0, 2, 2));
  (void)destination->EnsureStore();
  uint8_t* pixels = destination->GetWritablePlane();
  // 2 x 2 pixels of 4 bytes make 16; the last value, 15 * 9 = 135, still fits a byte, and byte 5
  // is the 45 checked later.
  for (int i = 0; i < 16; ++i)
    pixels[i] = static_cast<uint8_t>(i * 9);
  return 1;
}

class VideoStillSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { LVideoStillSource::SetImageFileLoader(&LoadTestPicture); }
  // The loader is one setting for the process, so without this later tests would go on using the
  // double.
  void TearDown() override { LVideoStillSource::SetImageFileLoader(nullptr); }
};

TEST_F(VideoStillSourceTest, ShowsThePictureAtThirtyFramesASecondAndSeeks) {
  LVideoSource still = LVideoSource::Make<LVideoStillSource>("picture.png", 1000);
  ASSERT_FALSE(still.HasError());
  EXPECT_EQ(still.GetLength(), 1000);
  EXPECT_EQ(still.Get()->GetFormat().width, 2);
  std::vector<int64_t> times;
  VideoFrame frame;
  while (still.ReadFrame(nullptr, &frame, 0))
    times.push_back(frame.time);
  // Index 30 would fall at 30 * 1000 / 30 = 1000 ms, which is no longer before the length.
  ASSERT_EQ(times.size(), 30u);
  EXPECT_EQ(times[0], 0);
  // 33.33 rounds down and 66.67 up, so the steps are uneven: 33, then 34, then 33.
  EXPECT_EQ(times[1], 33);
  EXPECT_EQ(times[2], 67);
  EXPECT_EQ(times[3], 100);
  EXPECT_EQ(times[29], 967);
  // The read that ended the loop returned before touching the frame, so it still holds the last
  // picture.
  EXPECT_EQ(frame.image.GetPlane()[5], 45);  // the picture's bytes
  ASSERT_TRUE(still.Seek(500));
  ASSERT_TRUE(still.ReadFrame(nullptr, &frame, 0));
  EXPECT_EQ(frame.time, 500);  // frame index 15
}

TEST_F(VideoStillSourceTest, AMissingPictureGivesErrorTwoAndTheEmptyFormat) {
  // Both ways of loading are tried: the double, which answers 0 and leaves the image alone, then
  // the image codecs, which find no such file.
  for (bool installed : {true, false}) {
    if (!installed)
      LVideoStillSource::SetImageFileLoader(nullptr);
    LVideoSource still = LVideoSource::Make<LVideoStillSource>("missing.png", 1000);
    EXPECT_EQ(still.Get()->GetError(), 2);
    EXPECT_EQ(still.Get()->GetFormat(), LImageFormat());
    VideoFrame frame;
    EXPECT_FALSE(still.ReadFrame(nullptr, &frame, 0));
  }
}

// A scaler double that records its arguments.
LVideoSource g_scaledFrom;
int32_t g_scaledWidth = 0;
LVideoSource MakeScaledDouble(const LVideoSource& source, int32_t width, int32_t, uint8_t) {
  g_scaledFrom = source;
  g_scaledWidth = width;
  return source;
}

TEST(VideoSource, MakeScaledGivesTheNullSourceForASourceInError) {
  int destroyed = 0;
  LVideoSource good = LVideoSource::Make<CountingSource>(&destroyed, 1, 40);
  LVideoSource bad = LVideoSource::Make<LVideoErrorSource>(0, 0);
  LVideoSource::SetScaledSourceMakerForTesting(&MakeScaledDouble);
  EXPECT_EQ(bad.MakeScaled(8, 8, 0).Get(), LVideoSourceBase::GetNullSource());
  EXPECT_EQ(g_scaledWidth, 0);
  EXPECT_EQ(good.MakeScaled(8, 6, 1).Get(), good.Get());
  EXPECT_EQ(g_scaledWidth, 8);
  LVideoSource::SetScaledSourceMakerForTesting(nullptr);
  // The global handle would otherwise keep the CountingSource alive past this test, and its
  // destructor would then write to the local counter after it is gone.
  g_scaledFrom.Reset();
}

// A source of one size and pixel aspect that delivers nothing.
class SizedSource : public LVideoSourceBase {
 public:
  SizedSource(int32_t width, int32_t height, LRational aspect) {
    format_ = LImageFormat::Make(0, width, height);
    format_.aspect = aspect;
  }
  bool ReadFrame(LWaitInterface*, VideoFrame*, uint32_t) override { return false; }
  bool Seek(int64_t) override { return false; }
};

// The scaler double: records the request and answers a source of the asked size.
struct ScaleRequest {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t flags = 0;
  int calls = 0;
} g_scaleRequest;
LVideoSource RecordingScaler(const LVideoSource&, int32_t width, int32_t height, uint8_t flags) {
  g_scaleRequest = {width, height, flags, g_scaleRequest.calls + 1};
  // An odd pixel aspect, so that the 1:1 expected later can only have been set by
  // MakeAspectScaled.
  return LVideoSource::Make<SizedSource>(width, height, LRational{3, 7});
}

TEST(VideoSource, MakeAspectScaledWidensOrHeightensToSquarePixels) {
  LVideoSource::SetScaledSourceMakerForTesting(&RecordingScaler);
  // Worked through: 720 * 64 / 45 = 1024 and 576 * 4 / 3 = 768 widen the picture, while 1:1 asks
  // for less width than 720 x 576 has, so the height grows to 720 instead. An odd 101 becomes 102.
  struct Case {
    int32_t width, height;
    LRational pixelAspect;
    LRational aspect;                   // 0/0: the source's own
    int32_t scaledWidth, scaledHeight;  // 0: not scaled
  } cases[] = {
      {720, 576, {64, 45}, {0, 0}, 1024, 576},  // 16:9 PAL widens
      {720, 576, {1, 1}, {4, 3}, 768, 576},
      {720, 576, {1, 1}, {1, 1}, 720, 720},  // narrower: the height grows
      {101, 100, {1, 1}, {0, 0}, 102, 100},  // rounded up to even
      {640, 480, {1, 1}, {4, 3}, 0, 0},      // already right
  };
  for (const Case& c : cases) {
    // Clears the call count too, as the scaler adds to it.
    g_scaleRequest = {};
    LVideoSource source = LVideoSource::Make<SizedSource>(c.width, c.height, c.pixelAspect);
    LVideoSource result = LVideoSource::MakeAspectScaled(source, c.aspect, 5);
    ASSERT_FALSE(result.HasError());
    if (c.scaledWidth == 0) {
      EXPECT_EQ(g_scaleRequest.calls, 0);
      EXPECT_EQ(result.Get(), source.Get());
    } else {
      EXPECT_EQ(g_scaleRequest.calls, 1);
      EXPECT_EQ(g_scaleRequest.width, c.scaledWidth) << c.width << "x" << c.height;
      EXPECT_EQ(g_scaleRequest.height, c.scaledHeight) << c.width << "x" << c.height;
      EXPECT_EQ(g_scaleRequest.flags, 5);
    }
    EXPECT_EQ(result.Get()->GetFormat().aspect, (LRational{1, 1}));
  }
  LVideoSource bad = LVideoSource::Make<LVideoErrorSource>(0, 0);
  EXPECT_EQ(LVideoSource::MakeAspectScaled(bad, {0, 0}, 0).Get(),
            LVideoSourceBase::GetNullSource());
  LVideoSource::SetScaledSourceMakerForTesting(nullptr);
}

TEST(VideoSourceFilter, ForwardsAndRefusesFramesWithoutPixels) {
  int destroyed = 0;
  LVideoSource inner = LVideoSource::Make<CountingSource>(&destroyed, 3, kVideoLengthUnknown);
  static_cast<CountingSource*>(inner.Get())->badFrame = 1;
  LVideoSource filter = LVideoSource::Make<LVideoSourceFilter>(inner);
  inner.Reset();  // the filter keeps it alive
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(filter.Get()->GetFormat().width, 4);
  EXPECT_EQ(filter.GetLength(), kVideoLengthUnknown);

  FrameTimeQuery query;
  EXPECT_TRUE(filter.Get()->Query(kVideoQueryNextFrameTime, &query));
  EXPECT_EQ(query.time, 0);
  VideoFrame frame;
  EXPECT_TRUE(filter.ReadFrame(nullptr, &frame, 0));
  EXPECT_FALSE(filter.ReadFrame(nullptr, &frame, 0));  // frame 1 has no store
  // The refused frame 1 was used up, so this is frame 2, at 2 * 40 = 80 ms.
  EXPECT_TRUE(filter.ReadFrame(nullptr, &frame, 0));
  EXPECT_EQ(frame.time, 80);
  EXPECT_FALSE(filter.ReadFrame(nullptr, &frame, 0));
  EXPECT_EQ(filter.GetLength(), 1234);  // learnt from the wrapped source at its end
  EXPECT_TRUE(filter.Seek(40));
  EXPECT_TRUE(filter.Get()->Query(kVideoQueryNextFrameTime, &query));
  EXPECT_EQ(query.time, 40);

  // The filter has no error of its own here, so the null source's code 1 shows through.
  LVideoSource failed = LVideoSource::Make<LVideoSourceFilter>(LVideoSource());
  EXPECT_TRUE(failed.HasError());
  EXPECT_EQ(failed.Get()->GetError(), 1);
  filter.Reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(VideoSink, NullSinksCarryTheirCodeAndRefuseFrames) {
  LVideoSink sink(7);
  EXPECT_EQ(sink.Get()->GetError(), 7);
  LImageBuffer image;
  EXPECT_FALSE(sink.WriteFrame(image, 0));
  LVideoSink other(sink);
  sink.Reset();
  // Reset gives a null sink with code 2, while the copy keeps the one with code 7.
  EXPECT_EQ(sink.Get()->GetError(), 2);
  EXPECT_EQ(other.Get()->GetError(), 7);
  other = sink;
  EXPECT_EQ(other.Get(), sink.Get());
  other = other;
  EXPECT_EQ(other.Get()->GetError(), 2);
}

TEST(VideoSink, ErrorTexts) {
  char text[260];
  LVideoSink::GetErrorText(2, text);
  EXPECT_STREQ(text, "Unknown error.");
  LVideoSink::GetErrorText(8, text);
  EXPECT_STREQ(text, "Ran out of memory. Please close some other apps and retry.");
  LVideoSink::GetErrorText(9, text);
  // rfind from position 0 can match only at the start, so this is a prefix test; the text between
  // it and the ending is left open.
  EXPECT_EQ(
      std::string(text).rfind(
          "Codec component is corrupted, missing or inaccessible. Please delete the component ", 0),
      0u);
  EXPECT_NE(strstr(text, " and retry."), nullptr);
}

}  // namespace
