/*
 * Feeds fake sources with known sample values through the stereo fold-down and compares the output
 * with sums worked out from the level lists. Covered are lists shorter and longer than the input's
 * channel count, a null list and an input that has failed.
 */
#include "audio/effects/pan_mix_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

using spectrum_testing::ReadFrames;

constexpr uint8_t kSilence = 129;

// 0 dB is a gain of exactly 1 and silence exactly 0, so the samples can be compared for equality.
TEST(PanMixSource, SwappedSilencesPassStereoThrough) {
  const uint8_t left[] = {2, 0, kSilence};
  const uint8_t right[] = {2, kSilence, 0};
  LPanMixSource mix(MakeSource<FakeSource>(8000, 2, 20000), left, right);
  EXPECT_EQ(mix.GetChannels(), 2);
  EXPECT_FLOAT_EQ(mix.GetMaxAmplitude(), 16.0f);
  // 10000 frames take a block of 8192 and one of 1808.
  const std::vector<float> out = ReadFrames(mix, 10000, 10000);  // more than one block
  for (int64_t i = 0; i < 10000; ++i) {
    ASSERT_EQ(out[2 * i], FakeSource::Value(i, 0)) << i;
    ASSERT_EQ(out[2 * i + 1], FakeSource::Value(i, 1)) << i;
  }
}

TEST(PanMixSource, FoldsManyChannelsWithTheirLevels) {
  const uint8_t left[] = {2, 0, static_cast<uint8_t>(-6)};  // channel 2 not named: no share
  const uint8_t right[] = {3, kSilence, kSilence, 20};
  LPanMixSource mix(MakeSource<FakeSource>(8000, 3, 100), left, right);
  const float half = std::pow(10.0f, -6.0f / 20.0f);
  EXPECT_NEAR(mix.GetLeftGain(1), half, 1e-6f);
  EXPECT_EQ(mix.GetLeftGain(2), 0.0f);
  EXPECT_NEAR(mix.GetRightGain(2), 10.0f, 1e-5f);
  const std::vector<float> out = ReadFrames(mix, 10);
  // Samples 14 and 15 are the left and right of frame 7.
  EXPECT_NEAR(out[14], FakeSource::Value(7, 0) + half * FakeSource::Value(7, 1), 1e-6f);
  EXPECT_NEAR(out[15], 10.0f * FakeSource::Value(7, 2), 1e-5f);

  // The list names two channels but the input has one, so the second gain goes unused.
  LPanMixSource leftOnly(MakeSource<FakeSource>(8000, 1, 100), left, nullptr);
  const std::vector<float> mono = ReadFrames(leftOnly, 5);
  EXPECT_EQ(mono[9], 0.0f);
  EXPECT_EQ(mono[8], FakeSource::Value(4, 0));
}

TEST(PanMixSource, FailedInputReadsSilence) {
  // The raw pointer stays usable because the mix holds the source; it shows below that nothing was
  // read.
  FakeSource* failed = new FakeSource(8000, 2, 100);
  failed->SetStatus(kSourceBadFormat);
  const uint8_t left[] = {1, 0};
  LPanMixSource mix(LSoundSource::Adopt(failed), left, left);
  EXPECT_EQ(mix.GetStatus(), kSourceInputUnusable);
  EXPECT_EQ(ReadFrames(mix, 4), std::vector<float>(8, 0.0f));
  EXPECT_EQ(failed->position, 0);
}

}  // namespace
