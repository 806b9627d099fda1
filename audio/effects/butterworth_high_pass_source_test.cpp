/*
 * Checks the filter stage by its output: a constant must die away, tones must pass or fall as a
 * second-order high-pass demands, and a seek must leave no trace of earlier samples. The last test
 * covers the fallback cut-off and the effect that builds the stage.
 */
#include "audio/effects/butterworth_high_pass_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/effects/high_pass_filter_effect.h"
#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

using spectrum_testing::ReadFrames;
using spectrum_testing::SteadyGainDb;

class ConstantStereoSource : public FakeSource {
 public:
  ConstantStereoSource(int32_t rate, uint8_t channels) : FakeSource(rate, channels, 1 << 30) {}
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames * channels_; ++i)
      out[i] = 0.75f;
    position += frames;
  }
};

TEST(ButterworthHighPass, RemovesAConstantCompletely) {
  LButterworthHighPassSource stage(MakeSource<ConstantStereoSource>(8000, 2), 450);
  EXPECT_FLOAT_EQ(stage.GetMaxAmplitude(), 4194303.0f);
  const std::vector<float> out = ReadFrames(stage, 8000);
  // With no history yet, the first output is b0 * x alone.
  EXPECT_FLOAT_EQ(out[0], 0.75f * stage.GetChannelForTesting(0).b0);
  // Indices count samples, so this starts at frame 4000, half a second in, when the start-up swing
  // has died away.
  for (int64_t i = 4000 * 2; i < 8000 * 2; ++i)
    ASSERT_LT(std::fabs(out[i]), 1e-6f) << i;
}

TEST(ButterworthHighPass, ResponseAroundTheCutoff) {
  auto stage = [](LSoundSource in) { return MakeSource<LButterworthHighPassSource>(in, 450); };
  for (uint32_t channel : {0u, 1u}) {
    EXPECT_NEAR(SteadyGainDb(8000, 450.0, stage, channel), -3.0, 0.3);
    // 1800 Hz is two octaves above the cut-off; 112.5 Hz on the next line is two octaves under it,
    // hence -24 dB.
    EXPECT_NEAR(SteadyGainDb(8000, 1800.0, stage, channel), 0.0, 0.3);
    EXPECT_NEAR(SteadyGainDb(8000, 112.5, stage, channel), -24.0, 1.0);  // 12 dB per octave
  }
}

TEST(ButterworthHighPass, SeekClearsTheHistory) {
  auto stage = [] {
    return LSoundSource::Adopt(
        new LButterworthHighPassSource(MakeSource<FakeSource>(8000, 1, 30000), 450));
  };
  LSoundSource fresh = stage();
  // The fresh stage seeks too, so both stages read the same frames and differ in their past reads
  // alone.
  fresh->Seek(5000);
  const std::vector<float> first = ReadFrames(*fresh.Get(), 300);
  LSoundSource used = stage();
  ReadFrames(*used.Get(), 7000);
  used->Seek(5000);
  EXPECT_EQ(ReadFrames(*used.Get(), 300), first);
}

TEST(ButterworthHighPass, FallbackCutoffAndEffect) {
  // A cut-off of 0 falls back to 10 Hz, the value used in w0 below.
  LButterworthHighPassSource low(MakeSource<FakeSource>(8000, 1, 10), 0);
  const double w0 = 2.0 * std::numbers::pi * 10 / 8000;
  EXPECT_FLOAT_EQ(low.GetChannelForTesting(0).a1,
                  static_cast<float>(-2.0 * std::cos(w0) / (1.0 + std::sin(w0) / 1.414)));

  HighPassFilterEffect effect(450);
  LSoundSource out;
  FakeSource* failed = new FakeSource(8000, 1, 10);
  failed->SetStatus(kSourceBadFormat);
  effect.CreateStream(out, LSoundSource::Adopt(failed));
  EXPECT_EQ(out.GetStatus(), kSourceInputUnusable);
}

}  // namespace
