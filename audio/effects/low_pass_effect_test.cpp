/*
 * Checks the low-pass effect's parameter, presets and saved forms, then the stage it builds. The
 * filter is measured by feeding sines through it and comparing the settled peak with the response
 * worked out from the one-pole formula. The remaining stage tests cover a restart after a seek, a
 * failed input and a negative cut-off.
 */
#include "audio/effects/low_pass_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/effects/effect_record_for_testing.h"
#include "audio/effects/low_pass_source.h"
#include "audio/effects/sine_source_for_testing.h"

namespace {

using effect_testing::SaveAndLoad;
using effect_testing::WriteThenRead;

int32_t CurrentHz(LowPassEffect& effect) {
  EffectParameter p;
  effect.GetParamInfo(0, &p);
  return *static_cast<int32_t*>(p.current);
}

TEST(LowPassEffect, PresetsAndParameter) {
  LowPassEffect effect;
  effect.Reset();
  EXPECT_EQ(effect.cutoffHz, 1600);
  EXPECT_EQ(effect.GetCurrentPreset(), -1);
  effect.ApplyPreset(2);
  EXPECT_EQ(effect.GetCurrentPreset(), 2);
  EXPECT_EQ(CurrentHz(effect), 3400);

  const int32_t hz[] = {50, 330, 3400, 5000, 8000, 10000, 12000, 20000};
  for (int32_t i = 0; i < 8; ++i) {
    effect.SetParam(0, &hz[i]);
    EXPECT_EQ(effect.GetCurrentPreset(), i);
  }
  char name[kEffectTextSize];
  effect.GetPresetName(7, name);
  EXPECT_STREQ(name, "Cut Inaudible High Frequencies");
  // `name` still holds the text of preset 7, so the empty result shows that an index past the end
  // clears the buffer.
  effect.GetPresetName(8, name);
  EXPECT_STREQ(name, "");

  EffectParameter p;
  effect.GetParamInfo(0, &p);
  EXPECT_STREQ(p.name, "Frequency");
  EXPECT_STREQ(p.unit, "Hz");
  EXPECT_EQ(*static_cast<int32_t*>(p.max), 20000);
}

TEST(LowPassEffect, SavesCutoffAndReadsOlderForms) {
  LowPassEffect effect(4321);
  effect.bypass = true;
  // Starts with another cut-off, so 4321 can only come from the record.
  LowPassEffect loaded(1);
  ASSERT_TRUE(SaveAndLoad(effect, loaded));
  EXPECT_EQ(loaded.cutoffHz, 4321);
  EXPECT_TRUE(loaded.bypass);

  LowPassEffect shortChunk(77);
  // One byte under the cut-off tag is too short for the 32-bit read, which then gives 0: neither
  // the 5 nor the earlier 77 remains.
  ASSERT_TRUE(WriteThenRead([](LTaggedChunkWriter& w) { w.WriteU8(LowPassEffect::kCutoffTag, 5); },
                            [&](ChunkIterator& it) { shortChunk.Load(it); }));
  EXPECT_EQ(shortChunk.cutoffHz, 0);

  LowPassEffect positional;
  ASSERT_TRUE(WriteThenRead([](LTaggedChunkWriter& w) { w.WriteU32(999, 8000); },
                            [&](ChunkIterator& it) { positional.LoadPositional(it); }));
  EXPECT_EQ(positional.cutoffHz, 8000);

  std::unique_ptr<Effect> copy(effect.Clone());
  EXPECT_EQ(static_cast<LowPassEffect*>(copy.get())->cutoffHz, 4321);
  // Clone passes on the cut-off only; bypass, set on the original, is not carried over.
  EXPECT_FALSE(copy->bypass);
}

// Amplitude of a sine after the stage, over the last `frames` of a long read.
double OutputAmplitude(LSoundSource& stage, int64_t frames) {
  std::vector<float> out(8192);
  double peak = 0.0;
  for (int64_t done = 0; done < 4 * 8192; done += 8192) {
    stage->Read(out.data(), 8192);
    // With `frames` at 8192 only the last of the four reads counts, so the filter has 24576 frames
    // to settle from its zero state.
    if (done >= 4 * 8192 - frames) {
      for (float v : out)
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    }
  }
  return peak;
}

TEST(LowPassSource, AttenuatesAsAOnePoleFilter) {
  const int32_t rate = 44100;
  const int32_t cutoff = 1000;
  const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * cutoff / rate);
  for (double frequency : {100.0, 1000.0, 8000.0}) {
    LSoundSource input = MakeSource<SineSource>(rate, 1, frequency, 1 << 20, 0.5f);
    LowPassEffect effect(cutoff);
    LSoundSource stage;
    effect.CreateStream(stage, input);
    EXPECT_EQ(stage.GetMaxAmplitude(), 2.0f);  // doubled from the input's 1.0
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    // Magnitude of a / (1 - (1 - a) e^(-jw)): with a about 0.133, the gain is near 0.995 at 100
    // Hz, 0.71 at 1000 Hz and 0.13 at 8000 Hz.
    const double gain = a / std::abs(1.0 - (1.0 - a) * std::exp(std::complex<double>(0, -w)));
    EXPECT_NEAR(OutputAmplitude(stage, 8192), 0.5 * gain, 0.5 * gain * 0.01) << frequency;
  }
}

TEST(LowPassSource, SeekClearsTheState) {
  LSoundSource input = MakeSource<SineSource>(8000, 2, 440.0, 100000);
  LLowPassSource stage(input, 500);
  std::vector<float> first(2 * 1000), again(2 * 1000);
  stage.Read(first.data(), 1000);
  // This read moves the filter state on, so a Seek that kept it would make the last read differ
  // from the first.
  stage.Read(again.data(), 1000);
  stage.Seek(0);
  stage.Read(again.data(), 1000);
  EXPECT_EQ(first, again);
  EXPECT_EQ(stage.GetPosition(), 1000);
}

TEST(LowPassSource, FailedInputAndNegativeCutoff) {
  LSoundSource failed(kSourceBadFormat);
  LLowPassSource overFailed(failed, 1000);
  EXPECT_EQ(overFailed.GetStatus(), kSourceInputUnusable);
  LSoundSource input = MakeSource<SineSource>(8000, 1, 440.0, 100000);
  // The formula gives 1 - exp(0.393), about -0.48, which the stage replaces by 0; its state then
  // never leaves 0.
  LLowPassSource negative(input, -500);
  std::vector<float> out(8192);
  negative.Read(out.data(), 8192);
  for (float v : out)
    ASSERT_EQ(v, 0.0f);
}

}  // namespace
