/*
 * A 440 Hz tone goes through a resampling sink into a sink that keeps its samples in memory, and
 * the result is compared with a tone computed directly at the target rate. The other tests cover
 * equal rates, a wrapped sink that already holds sound, truncation between writes, and an error
 * raised below the resampler. The raw capture pointers stay readable because the handles that
 * adopted them live to the end of each test.
 */
#include "audio/codecs/resample_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/codecs/capture_sink_for_testing.h"

namespace tarvel::test {
namespace {

// Peak level is 0.5, and each frame repeats its value for every channel, so the result is
// interleaved and has frames x channels entries.
std::vector<float> Sine(double hz, int32_t rateHz, int64_t frames, int channels) {
  std::vector<float> s;
  for (int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c)
      s.push_back(float(0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / rateHz)));
  }
  return s;
}

// Writes `frames` frames of a 440 Hz tone in blocks of `block`.
void WriteTone(LSoundSink& sink, int64_t frames, int64_t block) {
  const std::vector<float> tone = Sine(440, sink->GetRate(), frames, sink->GetChannels());
  // Offsets into the tone are in samples, while Write counts frames. The last block is cut to what
  // is left: 22050 frames in blocks of 1000 end with one of 50.
  for (int64_t done = 0; done < frames; done += block)
    sink->Write(tone.data() + done * sink->GetChannels(), std::min(block, frames - done));
}

TEST(ResampleSink, WritesTheSameSoundAtTheWrappedRate) {
  const struct {
    int32_t fromHz;
    int32_t toHz;
    int channels;
    int64_t block;
  } cases[] = {
      {44100, 22050, 2, 8192}, {22050, 44100, 1, 1000}, {8000, 44100, 2, 8192},
      {44100, 8000, 1, 333},   {48000, 44100, 1, 8192}, {192000, 8000, 1, 4096},  // 24:1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromHz) + " -> " + std::to_string(c.toHz));
    auto* capture = new CaptureSinkForTesting(c.toHz, uint8_t(c.channels));
    LSoundSink file = LSoundSink::Adopt(capture);
    LSoundSink sink = CreateResampleSink(c.fromHz, file, 0);
    ASSERT_NE(sink.Get(), file.Get());
    EXPECT_EQ(sink->GetRate(), c.fromHz);
    EXPECT_EQ(sink->GetChannels(), c.channels);
    const int64_t frames = c.fromHz;  // one second
    WriteTone(sink, frames, c.block);
    EXPECT_EQ(sink->GetFramesWritten(), frames);
    ASSERT_TRUE(FinishSink(sink));
    EXPECT_EQ(capture->finishes, 1);

    // One second at the new rate (the flushed tail ends on the last input frame).
    const int64_t written = int64_t(capture->samples.size()) / c.channels;
    // The ratio need not be whole, so the length may be one frame off.
    EXPECT_NEAR(double(written), double(c.toHz), 1.0);
    // The tone comes through at its level and frequency: compare with the ideal tone away from
    // the edges.
    const std::vector<float> ideal = Sine(440, c.toHz, written, c.channels);
    double worst = 0;
    for (int64_t i = c.toHz / 10; i < written - c.toHz / 10; ++i)
      worst = std::max(worst, double(std::fabs(capture->samples[i] - ideal[i])));
    // Against the tone's peak of 0.5 this allows an error of 2 percent.
    EXPECT_LT(worst, 0.01);
  }
}

TEST(ResampleSink, SameRateIsTheSinkItself) {
  LSoundSink file = MakeSink<CaptureSinkForTesting>(16000, 1);
  EXPECT_EQ(CreateResampleSink(16000, file, 0).Get(), file.Get());
}

TEST(ResampleSink, StartsAtTheWrappedSinksLengthAndTruncatesIt) {
  auto* capture = new CaptureSinkForTesting(8000, 1);
  LSoundSink file = LSoundSink::Adopt(capture);
  const std::vector<float> earlier(12345, 0.0f);
  file->Write(earlier.data(), 12345);  // 1543.125 ms
  LSoundSink sink = CreateResampleSink(44100, file, 0);
  // The length is taken over in whole milliseconds: 543 x 44100 / 1000 is 23946 in integers, so
  // the count starts at 68046 and the last 0.125 ms is not counted.
  EXPECT_EQ(sink->GetFramesWritten(), 44100 + 543 * 44100 / 1000);  // 1 s + 543 ms at 44100 Hz

  auto* fresh = new CaptureSinkForTesting(8000, 1);
  LSoundSink freshFile = LSoundSink::Adopt(fresh);
  LSoundSink resampler = CreateResampleSink(44100, freshFile, 0);
  WriteTone(resampler, 44100, 8192);
  resampler->Truncate(50000);  // more than written: nothing
  EXPECT_EQ(resampler->GetFramesWritten(), 44100);
  resampler->Truncate(22050);
  EXPECT_EQ(resampler->GetFramesWritten(), 22050);
  EXPECT_EQ(fresh->GetFramesWritten(), 4000);  // (22050 / 441) x 80
  // Writing must go on cleanly from the cut: 441 frames are 10 ms, which adds 80 frames at 8000 Hz
  // to the 4000 kept.
  WriteTone(resampler, 441, 441);
  ASSERT_TRUE(FinishSink(resampler));
  EXPECT_EQ(fresh->GetFramesWritten(), 4080);
}

TEST(ResampleSink, TheWrappedSinksErrorShows) {
  auto* capture = new CaptureSinkForTesting(22050, 1);
  LSoundSink file = LSoundSink::Adopt(capture);
  LSoundSink sink = CreateResampleSink(44100, file, 0);
  // Set only after the resampler exists, so the error has to travel up through a Write and not
  // through the constructor.
  capture->failWrites = true;
  WriteTone(sink, 8192, 8192);
  EXPECT_TRUE(sink->HasError());
  EXPECT_FALSE(FinishSink(sink));
  LSoundSink bad = CreateResampleSink(0, file, 0);
  EXPECT_TRUE(bad->HasError());
}

}  // namespace
}  // namespace tarvel::test
