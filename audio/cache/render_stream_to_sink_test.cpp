/*
 * Runs both copy functions against sources with predictable samples and sinks that record what
 * reaches them. Most cases adopt a source and a sink into the params, keep raw pointers to look
 * inside them, run the copy, then compare its result code, the captured samples and the log of
 * calls made on the wait object. That log pins down the order of status, progress and cancel
 * calls, so moving one of them in the copy code can break a test although the audio is unchanged.
 */
#include "audio/cache/render_stream_to_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/codecs/capture_sink_for_testing.h"
#include "audio/codecs/wav_writers.h"
#include "tests/support/fake_source.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// Every sample `value`, for `length` frames; reports `maxAmplitude`.
class ConstSource : public LSoundSourceBase {
 public:
  ConstSource(int32_t rateHz, uint8_t channels, int64_t length, float value, float maxAmplitude)
      : LSoundSourceBase(rateHz, channels, maxAmplitude), length_(length), value_(value) {}
  // Does not stop at length_: a copy that asks for too many frames gets them, and the captured
  // sample count then shows the mistake.
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames * channels_; ++i)
      out[i] = value_;
    position_ += frames;
    ++reads;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override { position_ = frame; }
  void Fail() { status_ = kSourceBadFormat; }

  int reads = 0;

 private:
  int64_t position_ = 0;
  int64_t length_;
  float value_;
};

// The returned handle owns the sink. The pointer in `raw` is only borrowed, so it may be used no
// longer than a handle to the sink exists.
LSoundSink Capture(int32_t rateHz, uint8_t channels, CaptureSinkForTesting** raw) {
  *raw = new CaptureSinkForTesting(rateHz, channels);
  return LSoundSink::Adopt(*raw);
}

TEST(RenderStreamToSink, SourceAtItsEndReturnsAtOnce) {
  auto* fake = new FakeSource(44100, 2, 1000);
  fake->position = 1000;
  CaptureSinkForTesting* capture;
  RenderStreamParams params;
  params.title = "Title";
  params.source = LSoundSource::Adopt(fake);
  params.sink = Capture(44100, 2, &capture);
  RecordingWaitForTesting wait;
  EXPECT_EQ(RenderStreamToSink(&wait, params), 0);
  EXPECT_EQ(capture->writes, 0);
  // Cancellation is asked once even when there is nothing to copy, because that question comes
  // before the length check.
  EXPECT_EQ(wait.log, "status0:Title;status1:Please wait...;progress:0;cancelled?;");
}

TEST(RenderStreamToSink, CopiesFromThePositionToTheEndInOrder) {
  const int64_t length = 100000;  // two passes: ten blocks, then three
  auto* fake = new FakeSource(44100, 2, length);
  fake->position = 1000;
  CaptureSinkForTesting* capture;
  RenderStreamParams params;
  params.source = LSoundSource::Adopt(fake);
  params.sink = Capture(44100, 2, &capture);
  RecordingWaitForTesting wait;
  ASSERT_EQ(RenderStreamToSink(&wait, params), 0);
  ASSERT_EQ(capture->samples.size(), size_t(length - 1000) * 2);
  for (int64_t f = 0; f < length - 1000; f += 997) {
    EXPECT_EQ(capture->samples[f * 2], FakeSource::Value(f + 1000, 0));
    EXPECT_EQ(capture->samples[f * 2 + 1], FakeSource::Value(f + 1000, 1));
  }
  // The 99000 frames make 12 full blocks of 8192 (98304 frames) and one of 696.
  EXPECT_EQ(capture->writes, 13);
  // A full pass is 81920 frames, and 81920 / 99000 = 0.827475. The second pass adds the same step
  // although it moves only three blocks, so the sum of about 1.65 is capped to 1.
  EXPECT_NE(wait.log.find("progress:0.827475;"), std::string::npos) << wait.log;
  EXPECT_NE(wait.log.find("progress:1;"), std::string::npos) << wait.log;
}

TEST(RenderStreamToSink, FailingSinkOrSourceGivesTwo) {
  {  // sink failed before the start: nothing is read
    auto* source = new ConstSource(8000, 1, 50000, 0.5f, 1.0f);
    CaptureSinkForTesting* capture;
    RenderStreamParams params;
    params.source = LSoundSource::Adopt(source);
    params.sink = Capture(8000, 1, &capture);
    capture->failWrites = true;
    // With failWrites set, this empty write raises the error flag before the copy begins.
    capture->Write(nullptr, 0);
    EXPECT_EQ(RenderStreamToSink(nullptr, params), 2);
    EXPECT_EQ(source->reads, 0);
  }
  {  // sink fails on its first write: the copy stops there
    CaptureSinkForTesting* capture;
    RenderStreamParams params;
    params.source = MakeSource<ConstSource>(8000, 1, 500000, 0.5f, 1.0f);
    params.sink = Capture(8000, 1, &capture);
    capture->failWrites = true;
    EXPECT_EQ(RenderStreamToSink(nullptr, params), 2);
    // The first pass has read ten blocks by now, but the flag is checked after each write, so the
    // other nine are not offered to the sink.
    EXPECT_EQ(capture->writes, 1);
  }
  {  // unusable source
    auto* source = new ConstSource(8000, 1, 50000, 0.5f, 1.0f);
    source->Fail();
    CaptureSinkForTesting* capture;
    RenderStreamParams params;
    params.source = LSoundSource::Adopt(source);
    params.sink = Capture(8000, 1, &capture);
    EXPECT_EQ(RenderStreamToSink(nullptr, params), 2);
    EXPECT_EQ(capture->writes, 0);
  }
}

// Cancels the wait at its first write and counts the blocks moved after that.
class CancellingSink : public CaptureSinkForTesting {
 public:
  CancellingSink(RecordingWaitForTesting* wait, ConstSource* source)
      : CaptureSinkForTesting(8000, 1), wait_(wait), source_(source) {}
  // The counters are noted after the base class has handled the block, so the write that triggers
  // the cancel does not count as one made after it.
  void Write(const float* in, int64_t frames) override {
    CaptureSinkForTesting::Write(in, frames);
    if (!wait_->cancelled) {
      wait_->cancelled = true;
      readsAtCancel = source_->reads;
      writesAtCancel = writes;
    }
  }
  int readsAtCancel = 0;
  int writesAtCancel = 0;

 private:
  RecordingWaitForTesting* wait_;
  ConstSource* source_;
};

// The poll counts reads and writes together. Ten reads bring it to 10 and the write that cancels
// to 11; the sixth write reaches 16, where the copy asks and stops. That is five blocks after the
// cancel, within the bound of 16.
TEST(RenderStreamToSink, CancelIsHonouredWithinSixteenBlocks) {
  auto* source = new ConstSource(8000, 1, 8192 * 200, 0.5f, 1.0f);
  RecordingWaitForTesting wait;
  auto* sink = new CancellingSink(&wait, source);
  RenderStreamParams params;
  params.source = LSoundSource::Adopt(source);
  params.sink = LSoundSink::Adopt(sink);
  EXPECT_EQ(RenderStreamToSink(&wait, params), 1);
  const int blocksAfterCancel =
      (source->reads - sink->readsAtCancel) + (sink->writes - sink->writesAtCancel);
  EXPECT_LE(blocksAfterCancel, 16);
  EXPECT_LT(sink->writes, 200);
}

TEST(RenderStreamToSink, ClipKeepsLoudAudioUnderFullScale) {
  for (uint8_t clip : {0, 1}) {
    CaptureSinkForTesting* capture;
    RenderStreamParams params;
    // The reported maximum of 16, not the samples themselves, makes the copy insert its limiter
    // when clip is set. Without clip the samples of 2.0 must arrive unchanged.
    params.source = MakeSource<ConstSource>(8000, 1, 20000, 2.0f, 16.0f);
    params.sink = Capture(8000, 1, &capture);
    params.clip = clip;
    ASSERT_EQ(RenderStreamToSink(nullptr, params), 0);
    ASSERT_EQ(capture->samples.size(), 20000u);
    float peak = 0.0f;
    for (float s : capture->samples)
      peak = std::max(peak, std::fabs(s));
    if (clip)
      EXPECT_LE(peak, kMaxAmplitude16Bit);
    else
      EXPECT_EQ(peak, 2.0f);
  }
}

TEST(RenderStreamToSink, ConformsToTheSinkAndCountsFramesAtItsRate) {
  CaptureSinkForTesting* capture;
  RenderStreamParams params;
  params.source = MakeSource<ConstSource>(22050, 2, 22050, 0.25f, 1.0f);
  params.sink = Capture(44100, 1, &capture);
  ASSERT_EQ(RenderStreamToSink(nullptr, params), 0);
  // One second of audio at the sink's rate, mixed to one channel: not the source's 22050 frames.
  EXPECT_NEAR(double(capture->samples.size()), 44100.0, 4.0);
  // A silent output could have the right length too, so a sample from the middle is checked as
  // well.
  EXPECT_NE(capture->samples[capture->samples.size() / 2], 0.0f);
}

TEST(RenderStreamToSink, JoinFadesInFromTheSecondSource) {
  CaptureSinkForTesting* capture;
  RenderStreamParams params;
  params.source = MakeSource<ConstSource>(44100, 1, 100000, 0.25f, 1.0f);
  params.secondSource = MakeSource<ConstSource>(44100, 1, 100000, 0.5f, 1.0f);
  params.sink = Capture(44100, 1, &capture);
  params.join = 1;
  ASSERT_EQ(RenderStreamToSink(nullptr, params), 0);
  ASSERT_EQ(capture->samples.size(), 100000u);
  // The ramp is min(100000 / 10, 44100 / 20) = 2205 frames.
  EXPECT_EQ(capture->samples[0], 0.5f);
  // Frame 2204 is the last of the ramp and still holds some of the second source; from frame 2205
  // on the first source is heard alone.
  EXPECT_GT(capture->samples[2204], 0.25f);
  EXPECT_EQ(capture->samples[2205], 0.25f);
  EXPECT_EQ(capture->samples[50000], 0.25f);
}

// A recording in progress: each wait for more data adds `step` frames, and after `growths` of them
// the recording ends.
class GrowingSource : public FakeSource {
 public:
  GrowingSource(int64_t length, int64_t step, int growths)
      : FakeSource(8000, 1, length), step_(step), growthsLeft_(growths) {
    growing = true;
    queryFactor = 1;
  }
  // The last call adds frames and clears `growing` together. The copy must therefore look for
  // remaining frames before it asks whether the source still grows, or it would lose the final
  // step.
  void Sleep(uint32_t ms) override {
    FakeSource::Sleep(ms);
    length += step_;
    growing = --growthsLeft_ > 0;
  }

 private:
  int64_t step_;
  int growthsLeft_;
};

TEST(RenderSoundToFile, FollowsAGrowingSourceUntilItStops) {
  auto* growing = new GrowingSource(10000, 3000, 3);
  LSoundSource source = LSoundSource::Adopt(growing);
  CaptureSinkForTesting* capture;
  RenderSoundParams params;
  params.name = "Dock Recording";
  params.source = source;
  params.sink = Capture(8000, 1, &capture);
  RecordingWaitForTesting wait;
  ASSERT_EQ(RenderSoundToFile(&wait, params), 0);
  EXPECT_EQ(growing->sleptMs, 3 * kRenderGrowingSleepMs);
  // 10000 frames at the start and three growths of 3000 make 19000.
  ASSERT_EQ(capture->samples.size(), 19000u);
  for (int64_t f = 0; f < 19000; f += 1499)
    EXPECT_EQ(capture->samples[f], FakeSource::Value(f, 0)) << f;
  // Searching backwards from index 0 can match only at the start, so this is a prefix test. The
  // rest of the log is left open because further status lines depend on elapsed time.
  EXPECT_EQ(wait.log.rfind("status0:Dock Recording;status1:Please wait...;begin;"
                           "status0:Read 0:00:00 of Dock Recording;",
                           0),
            0u)
      << wait.log;
  EXPECT_EQ(wait.log.substr(wait.log.size() - 4), "end;");
  // With lengthMs left at 0 the length is unknown, so the indeterminate display is used and no
  // fraction is ever reported.
  EXPECT_EQ(wait.log.find("progress"), std::string::npos);
}

TEST(RenderSoundToFile, KnownLengthShowsProgressAndCancelAsksEverySecondPass) {
  auto* fake = new FakeSource(8000, 1, 20000);
  fake->queryFactor = 1;
  LSoundSource source = LSoundSource::Adopt(fake);
  CaptureSinkForTesting* capture;
  RenderSoundParams params;
  params.name = "A name much longer than forty-five characters, shortened in the middle";
  params.source = source;
  params.sink = Capture(8000, 1, &capture);
  params.lengthMs = 2500;
  RecordingWaitForTesting wait;
  ASSERT_EQ(RenderSoundToFile(&wait, params), 0);
  // The blocks are 8192, 8192 and 3616 frames. The first is 1024 ms of the expected 2500, hence
  // 0.4096. Cancellation is asked in pass 2 and again in pass 4, which finds nothing left. A
  // single "Read" line is expected, so the copy has to finish within the 200 ms status interval.
  EXPECT_EQ(wait.log,
            "status0:A name much longer th...ortened in the middle;status1:Please wait...;end;"
            "status0:Read 0:00:00 of A name much longer th...ortened in the middle;"
            "progress:0.4096;cancelled?;progress:0.8192;progress:1;cancelled?;");

  RecordingWaitForTesting cancelled;
  // Cancelled from the outset, the copy still moves one block, because the first pass does not
  // ask.
  cancelled.cancelled = true;
  params.source = MakeSource<FakeSource>(8000, 1, 20000);
  EXPECT_EQ(RenderSoundToFile(&cancelled, params), 1);
}

TEST(RenderSoundToFile, FailsWhenTheSinkFailsOrTheSourceIsUnusable) {
  std::string path = TempPath("full.wav");
  RenderSoundParams params;
  params.name = "full.wav";
  params.source = MakeSource<FakeSource>(8000, 1, 100000);
  {
    // The audio needs 200000 bytes at 16 bits, ten times this limit, so the writer can start but
    // not finish.
    FileSizeLimitForTesting fullDisk(20000);
    params.sink = CreateWavWriter(path.c_str(), 8000, 1, 16, 0);
    // Makes sure the failure comes from the copy and not from creating the file.
    ASSERT_FALSE(params.sink->HasError());
    EXPECT_EQ(RenderSoundToFile(nullptr, params), 2);
  }
  EXPECT_TRUE(params.sink->HasError());

  params.source = LSoundSource(kSourceBadFormat);
  params.sink = CreateWavWriter(TempPath("other.wav").c_str(), 8000, 1, 16, 0);
  EXPECT_EQ(RenderSoundToFile(nullptr, params), 2);
  // The source's status is checked before the loop, so the sink receives no frames.
  EXPECT_EQ(params.sink->GetFramesWritten(), 0);
}

}  // namespace
}  // namespace tarvel::test
