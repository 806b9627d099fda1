/*
 * Reads constant and test signals through the one-pole high-pass stage and compares gain, decay
 * and seeking with what the filter's recurrence predicts. The stages sit on fake sources, so a
 * result depends on the filter alone. The last test leaves the stage aside and takes the high-pass
 * effect through its presets, parameter access, saved record and copying.
 */
#include "audio/effects/one_pole_high_pass_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/effects/effect_record_for_testing.h"
#include "audio/effects/high_pass_effect.h"
#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

using spectrum_testing::ReadFrames;
using spectrum_testing::SteadyGainDb;

// A constant signal.
class ConstantSource : public FakeSource {
 public:
  ConstantSource(int64_t length, float value) : FakeSource(8000, 1, length), value_(value) {}
  // Replaces FakeSource's own reading, so it has to move the inherited position along itself.
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i, ++position)
      out[i] = value_;
  }

 private:
  float value_;
};

// Each output is the one before times 1 - a * strength / 100. Here a is about 0.0755, so full
// strength shrinks the signal by 0.924 a frame and half strength by 0.962.
TEST(OnePoleHighPass, FullStrengthDecaysAConstantTowardsZero) {
  LOnePoleHighPassSource stage(MakeSource<ConstantSource>(80000, 0.5f), 100, 100);
  EXPECT_FLOAT_EQ(stage.GetCoefficient(),
                  static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 100 / 8000)));
  const std::vector<float> out = ReadFrames(stage, 8000);
  // The low-passed value is still 0 at the first frame, so that frame passes unchanged.
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  // The tiny margin lets neighbours be equal once float rounding stops the decay.
  for (int64_t i = 1; i < 8000; ++i)
    ASSERT_LT(std::fabs(out[i]), std::fabs(out[i - 1]) + 1e-9f) << i;
  EXPECT_LT(std::fabs(out[7999]), 1e-6f);

  // At half strength the low-pass builds up twice as far before it cancels the input: a slower
  // decay. At 0 % the input passes unchanged.
  LOnePoleHighPassSource half(MakeSource<ConstantSource>(80000, 0.5f), 100, 50);
  const std::vector<float> halfOut = ReadFrames(half, 8000);
  EXPECT_GT(halfOut[200], 1.5f * out[200]);
  EXPECT_LT(std::fabs(halfOut[7999]), 1e-4f);
  // A strength of 0 multiplies the low-passed value by 0, so exact equality holds.
  LOnePoleHighPassSource none(MakeSource<ConstantSource>(80000, 0.5f), 100, 0);
  EXPECT_EQ(ReadFrames(none, 100), std::vector<float>(100, 0.5f));
}

TEST(OnePoleHighPass, ResponseAndMaximumAmplitude) {
  auto stage = [](LSoundSource in) { return MakeSource<LOnePoleHighPassSource>(in, 200, 100); };
  // 20 Hz is a tenth of the corner frequency, where a one-pole filter loses about 20 dB; 4000 Hz
  // lies far above it.
  EXPECT_LT(SteadyGainDb(22050, 20.0, stage), -12.0);
  EXPECT_NEAR(SteadyGainDb(22050, 4000.0, stage), 0.0, 0.5);

  LSoundSource quiet = stage(MakeSource<FakeSource>(22050, 1, 10));
  EXPECT_FLOAT_EQ(quiet.GetMaxAmplitude(), 2.0f);  // the input's 1.0, doubled
}

// A seek runs the filter over the 512 frames before the target, so the audio there matches
// reading straight through.
TEST(OnePoleHighPass, SeekSettlesTheFilter) {
  // Each call builds a stage with its own source and filter state, so the two reads share nothing.
  auto stage = [] {
    return LSoundSource::Adopt(
        new LOnePoleHighPassSource(MakeSource<FakeSource>(8000, 2, 40000), 300, 100));
  };
  LSoundSource through = stage();
  const std::vector<float> all = ReadFrames(*through.Get(), 20000);
  LSoundSource sought = stage();
  // Seek steps the input back to frame 9488 and reads 512 frames, which brings the position to
  // 10000 again.
  sought->Seek(10000);
  EXPECT_EQ(sought->GetPosition(), 10000);
  const std::vector<float> part = ReadFrames(*sought.Get(), 100);
  // 100 stereo frames are 200 samples, and frame 10000 starts at sample 20000.
  for (int64_t i = 0; i < 200; ++i)
    ASSERT_NEAR(part[i], all[20000 + i], 1e-5f) << i;
}

TEST(HighPassEffect, PresetsParameterAndRecord) {
  HighPassEffect effect;
  effect.Reset();
  EXPECT_EQ(effect.frequencyHz, 50);
  EXPECT_EQ(effect.strengthPercent, 100);
  // 50 Hz matches no preset, hence -1.
  EXPECT_EQ(effect.GetCurrentPreset(), -1);
  effect.ApplyPreset(1);
  EXPECT_EQ(effect.frequencyHz, 4000);
  EXPECT_EQ(effect.GetCurrentPreset(), 1);
  // Index 2 leaves the frequency as preset 1 set it.
  effect.ApplyPreset(2);
  EXPECT_EQ(effect.frequencyHz, 4000);
  char name[kEffectTextSize];
  effect.GetPresetName(0, name);
  EXPECT_STREQ(name, "General Audio Cleanup");
  EXPECT_STREQ(effect.GetName(name), "High Pass");
  EXPECT_EQ(effect.GetType(), 6);

  const int32_t hz = 200;
  // Parameters are passed by address. 200 Hz at the unchanged strength of 100 is recognised as
  // preset 0.
  effect.SetParam(0, &hz);
  EXPECT_EQ(effect.GetCurrentPreset(), 0);
  EffectParameter p;
  effect.GetParamInfo(0, &p);
  EXPECT_STREQ(p.name, "Frequency");
  EXPECT_STREQ(p.unit, "Hz");
  EXPECT_EQ(*static_cast<int32_t*>(p.min), 1);
  EXPECT_EQ(*static_cast<int32_t*>(p.max), 20000);
  EXPECT_EQ(*static_cast<int32_t*>(p.current), 200);

  effect.setting = 7;
  // Starts from other values, so 200 and 7 can only come from the record.
  HighPassEffect loaded(1, 1);
  ASSERT_TRUE(effect_testing::SaveAndLoad(effect, loaded));
  EXPECT_EQ(loaded.frequencyHz, 200);
  EXPECT_EQ(loaded.setting, 7);

  HighPassEffect positional;
  ASSERT_TRUE(
      effect_testing::WriteThenRead([](LTaggedChunkWriter& w) { w.WriteU32(999, 321); },
                                    [&](ChunkIterator& it) { positional.LoadPositional(it); }));
  EXPECT_EQ(positional.frequencyHz, 321);

  // Clone hands over a new object that the caller must delete.
  std::unique_ptr<Effect> copy(HighPassEffect(75, 60).Clone());
  EXPECT_EQ(static_cast<HighPassEffect*>(copy.get())->frequencyHz, 75);
  EXPECT_EQ(static_cast<HighPassEffect*>(copy.get())->strengthPercent, 60);
}

}  // namespace
