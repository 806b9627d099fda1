#include "audio/effects/fast_speed_source.h"

#include "audio/effects/fast_speed_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/effects/sine_source_for_testing.h"
#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

using spectrum_testing::AverageSpectrum;
using spectrum_testing::LargestBin;
using spectrum_testing::LargestStep;
using spectrum_testing::ReadFrames;

TEST(FastSpeedSource, SegmentStepAndCrossfade) {
  struct Case {
    int32_t rateHz;
    uint8_t channels;
    double speed;
    int64_t segment;
    int64_t step;
  };
  const Case cases[] = {
      {22050, 1, 9.0, 245, 2205},
      {22050, 2, 9.5, 490, 4654},  // whole frames: 2327 x 2
      {1000, 1, 10.0, 20, 200},
      {300000, 1, 9.0, 2730, 24570},
  };
  for (const Case& c : cases) {
    LFastSpeedSource stage(MakeSource<FakeSource>(c.rateHz, c.channels, 1000), c.speed, 0, 0);
    EXPECT_EQ(stage.GetSegmentSamples(), c.segment);
    EXPECT_EQ(stage.GetStepSamples(), c.step);
  }
  LFastSpeedSource stage(MakeSource<FakeSource>(1000, 1, 1000), 10.0, 0, 0);
  const float* fade = stage.GetCrossfadeTableForTesting();
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(fade[i], 1.0f);
  EXPECT_FLOAT_EQ(fade[10], 1.0f);
  EXPECT_FLOAT_EQ(fade[15], 0.5f);
  EXPECT_FLOAT_EQ(fade[19], static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * 9 / 10)));
}

// Each segment starts with plain input audio at its source position and ends in the audio just
// before the next segment's start, so consecutive segments join without a jump.
TEST(FastSpeedSource, SegmentsPlayTheInputAndJoinSeamlessly) {
  FakeSource* fake = new FakeSource(1000, 1, 100000);  // L = 20, step = 200 at x10
  LFastSpeedSource stage(LSoundSource::Adopt(fake), 10.0, 0, 0);
  std::vector<float> out(60);
  stage.Read(out.data(), 60);
  for (int segment = 0; segment < 3; ++segment) {
    const int64_t source = segment * 200;
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(out[segment * 20 + i], FakeSource::Value(source + i, 0));
    // The last sample is nearly all the frame before the next segment.
    const float c = stage.GetCrossfadeTableForTesting()[19];
    EXPECT_FLOAT_EQ(out[segment * 20 + 19], c * FakeSource::Value(source + 19, 0) +
                                                (1.0f - c) * FakeSource::Value(source + 199, 0));
  }
  EXPECT_EQ(stage.GetPosition(), 600);
}

TEST(FastSpeedSource, SeekThenReadEqualsReadingThrough) {
  const int64_t seekFrames[] = {0, 2205, 22050, 44100};
  LFastSpeedSource through(MakeSource<FakeSource>(22050, 2, 200000), 9.0, 0, 0);
  std::vector<float> all = ReadFrames(through, 245 * 21, 100);
  for (int64_t target : seekFrames) {
    LFastSpeedSource stage(MakeSource<FakeSource>(22050, 2, 200000), 9.0, 0, 0);
    stage.Seek(target);
    EXPECT_EQ(stage.GetPosition(), target);
    std::vector<float> part = ReadFrames(stage, 245, 64);
    const int64_t offset = target / 2205 * 245 * 2;
    for (size_t i = 0; i < part.size(); ++i)
      ASSERT_EQ(part[i], all[offset + i]) << "seek " << target << " sample " << i;
  }
}

TEST(FastSpeedSource, PositionsInOutputFrames) {
  FakeSource* fake = new FakeSource(22050, 1, 220500);
  LFastSpeedSource stage(LSoundSource::Adopt(fake), 9.0, 2000, 1);
  EXPECT_EQ(stage.GetLength(), 24500);
  EXPECT_EQ(stage.GetPosition(), 0);  // the start was left for position 0
  ReadFrames(stage, 2450);
  EXPECT_EQ(stage.GetPosition(), 2450);
  stage.Seek(1000);
  EXPECT_EQ(fake->position, 9000);
  EXPECT_EQ(stage.GetPosition(), 1000);

  LFastSpeedSource backwards(MakeSource<FakeSource>(22050, 1, 220500), -9.0, 0, 1);
  backwards.Seek(1000);
  EXPECT_EQ(backwards.GetPosition(), 1000);
}

TEST(FastSpeedSource, QueryWalksThePiecesWritten) {
  FakeSource* fake = new FakeSource(22050, 1, 1000000);
  fake->queryFactor = 1;
  LFastSpeedSource stage(LSoundSource::Adopt(fake), 9.0, 0, 0);
  std::vector<float> out(8192);
  stage.Read(out.data(), 1000);
  stage.Read(out.data(), 500);
  int64_t frames = 700;  // all of the newest piece and a fifth of the one before
  EXPECT_EQ(stage.Query(kQueryInputFrames, &frames), 1);
  EXPECT_EQ(frames, 4500 + 1800);
  frames = 5000;  // beyond what was written: the rest at the speed
  stage.Query(kQueryInputFrames, &frames);
  EXPECT_EQ(frames, 9000 + 4500 + 3500 * 9);
  stage.Seek(0);
  frames = 100;
  stage.Query(kQueryInputFrames, &frames);
  EXPECT_EQ(frames, 900);
}

// The player asks with the queued count negated, to take what waits for the device back from the
// position: the same pieces map it, forwards and backwards; frames queued before the stage's first
// output take nothing back, so a wind never reports a position behind its start.
TEST(FastSpeedSource, QueryMapsANegatedQueuedCountThroughThePieces) {
  struct Case {
    double speed;
    int64_t queued;
    int64_t expected;
  };
  const Case cases[] = {
      {9.0, -700, -(4500 + 1800)},
      {9.0, -5000, -(9000 + 4500)},
      {-9.0, -700, 4500 + 1800},
      {-9.0, -1500, 9000 + 4500},
  };
  for (const Case& c : cases) {
    FakeSource* fake = new FakeSource(22050, 1, 1000000);
    fake->queryFactor = 1;
    fake->position = 500000;
    LFastSpeedSource stage(LSoundSource::Adopt(fake), LFastSpeedRamp{c.speed, c.speed, 0}, 0);
    std::vector<float> out(8192);
    stage.Read(out.data(), 1000);
    stage.Read(out.data(), 500);
    int64_t frames = c.queued;
    EXPECT_EQ(stage.Query(kQueryInputFrames, &frames), 1);
    EXPECT_EQ(frames, c.expected) << c.speed << " " << c.queued;
  }
}

// While a wind ramps, the speed changes from segment to segment, also within one read: the
// output still queued after any read, taken back from the position, lands where that output
// began, as the position read then (within the frame that rounding a piece only partly queued
// allows), and all of it exactly at the wind's start.
TEST(FastSpeedSource, QueuedOutputTakenBackDuringARampLandsWhereItBegan) {
  struct Case {
    int32_t rateHz;
    uint8_t channels;
    double startSpeed;
    double endSpeed;
  };
  const Case cases[] = {
      {8000, 1, 1.5, 7.0}, {8000, 1, -0.5, -7.0}, {44100, 2, 1.5, 7.0}, {1000, 1, 1.5, 7.0}};
  const int64_t readSizes[] = {266, 1000, 37, 4096};
  for (const Case& c : cases) {
    FakeSource* fake = new FakeSource(c.rateHz, c.channels, 100LL * c.rateHz * 60);
    fake->queryFactor = 1;
    fake->position = 50LL * c.rateHz * 60;
    LFastSpeedSource stage(LSoundSource::Adopt(fake),
                           LFastSpeedRamp{c.startSpeed, c.endSpeed, 8000}, 0);
    std::vector<float> out(4096 * c.channels);
    std::vector<int64_t> sizes;
    std::vector<int64_t> positionsBefore;
    for (int i = 0; i < 120; ++i) {
      positionsBefore.push_back(stage.GetPosition());
      sizes.push_back(readSizes[i % 4]);
      stage.Read(out.data(), sizes.back());
    }
    int64_t queued = 0;
    for (size_t k = sizes.size(); k-- > 0;) {
      queued += sizes[k];
      int64_t frames = -queued;
      ASSERT_EQ(stage.Query(kQueryInputFrames, &frames), 1);
      ASSERT_NEAR(stage.GetPosition() + frames, positionsBefore[k], 1)
          << c.rateHz << " Hz from " << c.startSpeed << ", " << sizes.size() - k << " reads queued";
    }
    int64_t all = -queued;
    stage.Query(kQueryInputFrames, &all);
    EXPECT_EQ(stage.GetPosition() + all, positionsBefore[0]) << c.rateHz << " Hz";
  }
}

// Segments are played at their own speed, so a tone stays where it was: its energy keeps to the
// tone's frequency give or take the segment rate (90 Hz here), and the joins do not click.
TEST(FastSpeedSource, ToneStaysInPlaceWithoutClicks) {
  const int32_t rate = 22050;
  const double binHz = rate / 4096.0;
  const double segmentRateHz = rate / 245.0;
  for (double hz : {200.0, 1000.0, 3000.0}) {
    LSoundSource sine = MakeSource<SineSource>(rate, 1, hz, 60 * rate, 0.5f);
    LFastSpeedSource stage(sine, 12.0, 0, 1);
    const int64_t frames = stage.GetLength();
    std::vector<float> out = ReadFrames(stage, frames, 1000);
    const std::vector<double> spectrum = AverageSpectrum(out, 1, 0, 12, 0, frames - 1000);
    double near = 0.0, total = 0.0;
    for (size_t k = 1; k < spectrum.size(); ++k) {
      const double power = spectrum[k] * spectrum[k];
      total += power;
      if (std::fabs(k * binHz - hz) <= 2.0 * segmentRateHz)
        near += power;
    }
    EXPECT_GT(near / total, 0.9) << hz;
    EXPECT_NEAR(LargestBin(spectrum) * binHz, hz, segmentRateHz) << hz;
    const double slope = 0.5 * 2.0 * std::sin(std::numbers::pi * hz / rate);
    EXPECT_LT(LargestStep(out, 1, 0, 0, frames - 1000), 1.5 * slope) << hz;
  }
}

}  // namespace

// The winding ramp: each segment steps at the speed reached after the output played before it,
// from the start speed to the end speed over the ramp time, then held; it starts where its input
// is.
TEST(FastSpeedSource, RampSpeedsUpWithTheOutputPlayedThenHolds) {
  struct Case {
    double start;
    double end;
    int64_t segmentsBefore;  // of 245 frames at 22050 Hz; the ramp takes 540 (6000 ms)
    int64_t step;
  };
  const Case cases[] = {
      {1.5, 8.0, 0, 367},     // 1.5 x 245
      {1.5, 8.0, 270, 1163},  // half way: 4.75 x 245
      {1.5, 8.0, 540, 1960},  // 8 x 245
      {1.5, 8.0, 700, 1960}, {1.5, 1.5, 700, 367}, {-1.5, -8.0, 540, -1960},
  };
  for (const Case& c : cases) {
    FakeSource* fake = new FakeSource(22050, 1, 10000000);
    fake->position = 5000000;
    LSoundSource input = LSoundSource::Adopt(fake);
    FastSpeedEffect effect = FastSpeedEffect::Ramp(c.start, c.end, 6000, 0);
    LSoundSource stage;
    effect.CreateStream(stage, input);
    ASSERT_EQ(stage.GetStatus(), kSourceUsable);
    EXPECT_EQ(stage->GetPosition(), 5000000);
    if (c.segmentsBefore > 0)
      ReadFrames(*stage.Get(), 245 * c.segmentsBefore);
    const int64_t before = stage->GetPosition();
    ReadFrames(*stage.Get(), 245);
    EXPECT_EQ(stage->GetPosition() - before, c.step) << c.start << " " << c.segmentsBefore;
  }
  // The fixed form keeps its meaning: speed, step and start position.
  FastSpeedEffect fixed(9.0, 1.0, 2000, 0);
  LSoundSource stage;
  fixed.CreateStream(stage, MakeSource<FakeSource>(22050, 1, 220500));
  EXPECT_EQ(stage->GetPosition(), 44100);
  ReadFrames(*stage.Get(), 245 * 100);
  EXPECT_EQ(stage->GetPosition(), 44100 + 100 * 2205);
}
