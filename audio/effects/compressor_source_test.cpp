/*
 * Checks the compressor stage from its parts to its sound: the gain curve and block level as plain
 * functions, then whole streams of sines built through the effect. The stream tests read in sizes
 * that do not line up with the stage's blocks, so the buffer swap happens in the middle of reads.
 */
#include "audio/effects/compressor_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/effects/compressor_effect.h"
#include "audio/effects/sine_source_for_testing.h"

namespace {

TEST(CompressorCurve, ThresholdLimitAndRatio) {
  float curve[LCompressorSource::kCurveSize];
  const float g = CompressorEffect::RatioAmplitude(2.0);
  LCompressorSource::BuildCurve(-20, -10, g, curve);
  for (int i = 0; i <= 108; ++i)
    ASSERT_NEAR(curve[i], 10.0f, 1e-4f) << i;  // +20 dB below the threshold
  // Entry 113 is -15 dB, 5 dB over the threshold; at 2 dB per dB that takes 10 dB off the full
  // +20, leaving +10 dB.
  EXPECT_NEAR(curve[113], std::pow(10.0f, 0.5f), 1e-4f);
  EXPECT_NEAR(curve[118], 1.0f, 1e-5f);  // -10 dB, the limit
  for (int i = 119; i < 256; ++i)
    ASSERT_FLOAT_EQ(curve[i], curve[i - 1] * 0.8913f) << i;

  // The defaults lift everything below -60 dB by 60 dB and bring louder levels to 0 dB.
  LCompressorSource::BuildCurve(-60, 0, CompressorEffect::RatioAmplitude(1.0), curve);
  EXPECT_NEAR(curve[0], 1000.0f, 0.1f);
  // -20 dB lies 40 dB above the threshold, so 20 of the 60 dB of gain remain: a factor of 10.
  EXPECT_NEAR(curve[-20 + 128], 10.0f, 1e-3f);
  EXPECT_NEAR(curve[128], 1.0f, 1e-4f);
}

TEST(CompressorCurve, BlockLevel) {
  std::vector<float> block(1000);
  EXPECT_EQ(LCompressorSource::BlockLevel(block.data(), 1000), kLevelSilence);
  // 0.05 cycles per sample makes a period of 20 samples, so the block holds 50 of them.
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = 0.1f * std::sin(0.05f * i * 6.2831853f);  // whole periods, mean square 0.005
  EXPECT_EQ(LCompressorSource::BlockLevel(block.data(), 1000), -19);  // -19.99 truncated
  // The mean square of 1e-16 comes to about -157 dB, below the lowest level though not zero.
  std::fill(block.begin(), block.end(), 1e-8f);
  EXPECT_EQ(LCompressorSource::BlockLevel(block.data(), 1000), kLevelSilence);
}

// Peak of the output over the second half of `seconds` of reading.
float SettledPeak(LSoundSource& stage, int32_t rate, int32_t seconds) {
  std::vector<float> out(1000 * stage.GetChannels());
  float peak = 0.0f;
  const int64_t total = static_cast<int64_t>(rate) * seconds;
  for (int64_t done = 0; done < total; done += 1000) {
    stage->Read(out.data(), 1000);
    // The first half is left out of the peak so that the starting gain changes do not count.
    if (done >= total / 2) {
      for (float v : out)
        peak = std::max(peak, std::fabs(v));
    }
  }
  return peak;
}

TEST(CompressorSource, BringsQuietAndLoudSinesToTheTarget) {
  // One, two and three channels take the mono, stereo and general branches of the stage's gain
  // loop.
  struct Case {
    float amplitude;
    uint8_t channels;
  };
  // Default settings: every level from -60 dB up comes out at 0 dB, less up to 1 dB that the
  // truncated block level costs.
  for (Case c : {Case{0.1f, 1}, Case{0.01f, 2}, Case{0.5f, 3}}) {
    // Four seconds of input for three seconds of reading keep the end of the input out of the
    // measurement.
    LSoundSource input = MakeSource<SineSource>(16000, c.channels, 440.0, 16000 * 4, c.amplitude);
    CompressorEffect effect;
    LSoundSource stage;
    effect.CreateStream(stage, input);
    const float peak = SettledPeak(stage, 16000, 3);
    // At amplitude 0.1 the level may be truncated from -19.99 to -19, which gives 19 dB of gain
    // and a peak near -1 dB.
    EXPECT_GT(peak, std::pow(10.0f, -1.5f / 20)) << c.amplitude;
    EXPECT_LT(peak, std::pow(10.0f, 0.5f / 20)) << c.amplitude;
  }
}

TEST(CompressorSource, PositionSeekAndFailedInput) {
  LSoundSource input = MakeSource<SineSource>(8000, 1, 440.0, 80000, 0.1f);
  CompressorEffect effect;
  LSoundSource stage;
  effect.CreateStream(stage, input);
  std::vector<float> first(500), again(500);
  EXPECT_EQ(stage->GetPosition(), 0);
  // At 8000 Hz a block is 160 frames, so this read stops inside the fourth block and the position
  // has to count the part delivered.
  stage->Read(first.data(), 500);
  EXPECT_EQ(stage->GetPosition(), 500);
  stage->Read(again.data(), 500);
  EXPECT_EQ(stage->GetPosition(), 1000);
  stage->Seek(0);
  EXPECT_EQ(stage->GetPosition(), 0);
  stage->Read(again.data(), 500);
  // The match is exact although the gain had moved on in between, so no state from before the Seek
  // may leak into the new start.
  EXPECT_EQ(first, again);

  LSoundSource failed(kSourceCannotOpen);
  LCompressorSource overFailed(failed, -20, 20, 500, 0, 0.5f);
  EXPECT_EQ(overFailed.GetStatus(), kSourceInputUnusable);
  // Filled with ones so that a sample the stage fails to write would show.
  std::vector<float> out(300, 1.0f);
  overFailed.Read(out.data(), 300);
  for (float v : out)
    ASSERT_EQ(v, 0.0f);
}

}  // namespace
