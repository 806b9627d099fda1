/*
 * Runs the limiter over synthetic sources and compares its output with a second, identical source
 * read directly. The static gain and step formulas are checked alone first, then whole streams:
 * one under the limit, one with a loud middle part, and a fake whose state the test can see and
 * change. The effect that builds the stage is also checked for when it hands the input back
 * unwrapped.
 */
#include "audio/effects/limiter_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/effects/gain_limit_effect.h"
#include "audio/effects/sine_source_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

// A mono source whose amplitude is 2.0 from frame `loudFrom` to `loudTo` and 0.25 elsewhere.
class BurstSource : public SineSource {
 public:
  BurstSource(int64_t loudFrom, int64_t loudTo)
      : SineSource(8000, 1, 300.0, 40000, 1.0f, 16.0f), from_(loudFrom), to_(loudTo) {}
  void Read(float* out, int64_t frames) override {
    // Taken before the base class reads, because that read moves the position; start + i is then
    // the absolute frame of out[i].
    const int64_t start = GetPosition();
    SineSource::Read(out, frames);
    for (int64_t i = 0; i < frames; ++i)
      out[i] *= (start + i >= from_ && start + i < to_) ? 2.0f : 0.25f;
  }

 private:
  int64_t from_, to_;
};

TEST(LimiterSource, BlockGainsAndSteps) {
  EXPECT_EQ(LLimiterSource::BlockGain(2.0f, 1.0f), 0.5f);
  EXPECT_EQ(LLimiterSource::BlockGain(0.8f, 1.0f), 1.0f);
  EXPECT_EQ(LLimiterSource::BlockGain(1.0f, 1.0f), 1.0f);
  const int32_t b = 200;
  // The next block needs 0.5, so the gain falls by the whole 0.5 within the current one: 0.5 / 200
  // = 0.0025 a frame.
  EXPECT_FLOAT_EQ(LLimiterSource::Step(1.0f, 1.0f, 0.5f, 0.5f, 1.0f, b), -0.5f / b);
  EXPECT_EQ(LLimiterSource::Step(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, b), 0.0f);
  // A fall is never slower than 1e-7 per frame; a rise keeps its pace.
  EXPECT_EQ(LLimiterSource::Step(1.0f, 1.0f, 1.0f, 1.0f, 1.0f + 1e-6f, b), -1e-7f);
  // A rise is spread wider: of the 0.5 to regain, this block covers 0.375, or 0.001875 a frame.
  EXPECT_FLOAT_EQ(LLimiterSource::Step(0.5f, 1.0f, 1.0f, 1.0f, 0.5f, b), 0.375f / b);
}

TEST(LimiterSource, SourceUnderTheLimitPassesBitExact) {
  LSoundSource input = MakeSource<SineSource>(44100, 2, 1000.0, 100000, 0.49f);
  LSoundSource stage;
  GainLimitEffect(0.5f).CreateStream(stage, input);
  ASSERT_NE(stage.Get(), input.Get());
  EXPECT_EQ(stage.GetMaxAmplitude(), 0.5f);
  SineSource reference(44100, 2, 1000.0, 100000, 0.49f);
  // At 777 frames a read, the reads end at changing offsets inside the 1260-frame blocks (44100 /
  // 35), and 100 of them stay within the source's 100000 frames.
  std::vector<float> out(2 * 777), expected(2 * 777);
  for (int i = 0; i < 100; ++i) {
    stage->Read(out.data(), 777);
    reference.Read(expected.data(), 777);
    ASSERT_EQ(out, expected) << i;
  }
}

TEST(GainLimitEffect, ReturnsTheSourceWhenItCannotExceedTheLimit) {
  LSoundSource input = MakeSource<SineSource>(8000, 1, 100.0, 100, 0.5f, 0.9999695f);
  LSoundSource out;
  GainLimitEffect(1.0f).CreateStream(out, input);
  EXPECT_EQ(out.Get(), input.Get());
  LSoundSource empty;  // maximum amplitude 16.0
  GainLimitEffect(1.0f).CreateStream(out, empty);
  EXPECT_NE(out.Get(), empty.Get());
  EXPECT_EQ(out.GetStatus(), kSourceInputUnusable);
}

TEST(LimiterSource, LoudBurstIsHeldAtTheLimitAndRampedBeforehand) {
  const int64_t from = 16000, to = 20000;
  LSoundSource input = MakeSource<BurstSource>(from, to);
  LLimiterSource stage(input, 1.0f);
  const int64_t b = stage.BlockFrames();
  EXPECT_EQ(b, 8000 / 35);
  std::vector<float> out(40000);
  for (int64_t done = 0; done < 40000; done += 1000)
    stage.Read(out.data() + done, 1000);
  BurstSource reference(from, to);
  std::vector<float> in(40000);
  reference.Read(in.data(), 40000);
  float peak = 0.0f;
  for (int64_t i = 0; i < 40000; ++i)
    peak = std::max(peak, std::fabs(out[i]));
  EXPECT_LE(peak, 1.0f + 1e-5f);
  // Far from the burst the audio is untouched; inside it the gain is at most 0.5.
  for (int64_t i = 0; i < from - 4 * b; ++i)
    ASSERT_EQ(out[i], in[i]) << i;
  // The sine repeats every 80 frames, so each 228-frame block that the burst touches holds a peak
  // of 2.0 and has a block gain of 1.0 / 2.0 = 0.5.
  for (int64_t i = from; i < to; ++i)
    ASSERT_LE(std::fabs(out[i]), std::fabs(in[i]) * 0.5f * (1.0f + 1e-5f)) << i;
  EXPECT_GT(std::fabs(out[to + 6 * b + 7]), 0.0f);
}

TEST(LimiterSource, PositionLengthAndSeek) {
  auto* fake = new FakeSource(8000, 1, 100000);
  fake->queryFactor = 1;
  LSoundSource input = LSoundSource::Adopt(fake);
  LLimiterSource stage(input, 0.5f);
  const int64_t b = stage.BlockFrames();
  std::vector<float> out(1000);
  EXPECT_EQ(stage.GetPosition(), 0);
  stage.Read(out.data(), 1000);
  EXPECT_EQ(stage.GetPosition(), 1000);
  stage.Seek(5000);
  EXPECT_EQ(stage.GetPosition(), 5000);
  // Seek has already read three blocks ahead, yet the stage reports the frame it will deliver
  // next.
  EXPECT_EQ(fake->position, 5000 + 3 * b);
  stage.Read(out.data(), 10);
  EXPECT_EQ(stage.GetPosition(), 5010);

  // The look-ahead is converted by the stages below, as a speed stage does.
  fake->queryFactor = 2;
  // With b = 228 the input stands at 5684; the 674 frames not yet delivered count double, giving
  // 5684 - 1348 = 4336.
  EXPECT_EQ(stage.GetPosition(), 5000 + 3 * b + 2 * (10 - 3 * b));

  EXPECT_EQ(stage.GetLength(), 100000);
  fake->growing = true;
  EXPECT_EQ(stage.GetLength(), 100000 - 3 * b);
}

}  // namespace
