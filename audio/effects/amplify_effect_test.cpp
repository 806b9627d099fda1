/*
 * Drives AmplifyEffect through its Effect interface and through the LGainSource stage it builds.
 * The effect tests set a gain by parameter, preset or saved record and check it through the public
 * field or the reported percentage. The stage tests read a fake input whose samples are known by
 * frame and channel, so the output can be compared exactly with input times gain. The last test
 * builds stages straight over an empty and a failed handle.
 */
#include "audio/effects/amplify_effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/effects/effect_record_for_testing.h"
#include "audio/effects/gain_source.h"
#include "tests/support/fake_source.h"

namespace {

using effect_testing::SaveAndLoad;
using effect_testing::WriteThenRead;

int32_t CurrentPercent(AmplifyEffect& effect) {
  EffectParameter p;
  effect.GetParamInfo(0, &p);
  int32_t v;
  memcpy(&v, p.current, sizeof v);
  return v;
}

TEST(AmplifyEffect, PresetsAndPercentages) {
  AmplifyEffect effect;
  effect.Reset();
  EXPECT_EQ(effect.GetCurrentPreset(), -1);  // 100 % is no preset
  // SetParam reads 16 bits through the pointer; on a little-endian machine those are the low half,
  // which holds 50.
  const int32_t half = 50;
  effect.SetParam(0, &half);
  EXPECT_EQ(effect.GetCurrentPreset(), 1);
  EXPECT_EQ(effect.gain, 0.5f);

  const char* names[] = {"Quarter Volume", "Half Volume", "Double Volume", "Triple Volume"};
  const int32_t percents[] = {25, 50, 200, 300};
  for (int32_t i = 0; i < 4; ++i) {
    effect.ApplyPreset(i);
    EXPECT_EQ(effect.GetCurrentPreset(), i);
    EXPECT_EQ(CurrentPercent(effect), percents[i]);
    char name[kEffectTextSize];
    effect.GetPresetName(i, name);
    EXPECT_STREQ(name, names[i]);
  }

  EffectParameter p;
  effect.GetParamInfo(0, &p);
  EXPECT_STREQ(p.name, "Gain Percentage");
  EXPECT_STREQ(p.unit, "%");
  EXPECT_EQ(p.kind, kParamKindInt32);
  EXPECT_EQ(*static_cast<int32_t*>(p.min), 1);
  EXPECT_EQ(*static_cast<int32_t*>(p.max), 400);
  // Every percentage of the range reads back as set.
  for (int32_t percent = 1; percent <= 400; ++percent) {
    // Percentages are rounded up, so a gain even slightly above percent / 100 could read back one
    // too high, such as 30 for 29.
    effect.SetParam(0, &percent);
    ASSERT_EQ(CurrentPercent(effect), percent);
  }
}

TEST(AmplifyEffect, SavesGainAndReadsOlderForms) {
  AmplifyEffect effect(2.75f);
  effect.setting = 3;
  // Starts at 0 so that 2.75, which a float holds exactly, can come from the record alone.
  AmplifyEffect loaded(0.0f);
  ASSERT_TRUE(SaveAndLoad(effect, loaded));
  EXPECT_EQ(loaded.gain, 2.75f);
  EXPECT_EQ(loaded.setting, 3);

  struct Case {
    const char* what;
    uint32_t oldValue;
    bool shortChunk;
    float gain;
  };
  const Case cases[] = {
      {"2^24 is unity", 1u << 24, false, 1.0f},
      {"2^23 is half", 1u << 23, false, 0.5f},
      {"a short chunk is 0", 0, true, 0.0f},
  };
  for (const Case& c : cases) {
    // 3.0 is none of the expected gains, so a load that left the field alone would fail. The short
    // case writes one byte where four are expected, and the gain must become 0.
    AmplifyEffect old(3.0f);
    ASSERT_TRUE(WriteThenRead(
        [&](LTaggedChunkWriter& w) {
          if (c.shortChunk)
            w.WriteU8(AmplifyEffect::kOldGainTag, 1);
          else
            w.WriteU32(AmplifyEffect::kOldGainTag, c.oldValue);
        },
        [&](ChunkIterator& it) { old.Load(it); }));
    EXPECT_EQ(old.gain, c.gain) << c.what;
  }

  AmplifyEffect positional;
  // Tag 1234 is neither of the gain tags: the positional form goes by order and ignores the tag.
  ASSERT_TRUE(WriteThenRead([](LTaggedChunkWriter& w) { w.WriteFloat(1234, 0.25f); },
                            [&](ChunkIterator& it) { positional.LoadPositional(it); }));
  EXPECT_EQ(positional.gain, 0.25f);
}

TEST(AmplifyEffect, CloneCopiesGainOnly) {
  AmplifyEffect effect(3.0f);
  effect.bypass = true;
  effect.setting = 8;
  std::unique_ptr<Effect> copy(effect.Clone());
  auto* amplify = static_cast<AmplifyEffect*>(copy.get());
  EXPECT_EQ(amplify->gain, 3.0f);
  EXPECT_FALSE(amplify->bypass);
  EXPECT_EQ(amplify->setting, 0);
}

TEST(GainSource, UnityPassesBitExactOtherGainsScale) {
  const float gains[] = {1.0f, 0.5f, 3.0f};
  for (float gain : gains) {
    LSoundSource input = MakeSource<FakeSource>(8000, 2, 5000);
    AmplifyEffect effect(gain);
    LSoundSource stage;
    effect.CreateStream(stage, input);
    // A gain of 1.0 still gets a stage of its own.
    ASSERT_NE(stage.Get(), input.Get());
    EXPECT_EQ(stage.GetRate(), 8000);
    EXPECT_EQ(stage.GetChannels(), 2);
    // The expected maximum is not scaled by the gain: 3.0 reports 16, not 3.
    EXPECT_EQ(stage.GetMaxAmplitude(), gain > 1.0f ? 16.0f : 1.0f);
    EXPECT_EQ(stage.GetStatus(), kSourceUsable);
    std::vector<float> out(2 * 4000);
    stage->Read(out.data(), 4000);
    for (int64_t f = 0; f < 4000; ++f) {
      for (uint32_t k = 0; k < 2; ++k)
        ASSERT_EQ(out[2 * f + k], FakeSource::Value(f, k) * gain) << gain;
    }
  }
}

TEST(GainSource, EmptyOrFailedInputGivesStatus2) {
  LSoundSource empty;
  LGainSource overEmpty(empty, 2.0f);
  EXPECT_EQ(overEmpty.GetStatus(), kSourceInputUnusable);
  EXPECT_EQ(overEmpty.GetRate(), 44100);
  EXPECT_EQ(overEmpty.GetChannels(), 1);

  LSoundSource failed(kSourceCannotOpen);
  LGainSource overFailed(failed, 0.5f);
  EXPECT_EQ(overFailed.GetStatus(), kSourceInputUnusable);
  // Filled with ones so that the zeros must have been written by Read.
  float out[4] = {1, 1, 1, 1};
  overFailed.Read(out, 4);
  for (float v : out)
    EXPECT_EQ(v, 0.0f);
}

}  // namespace
