/*
 * Checks the behaviour effects share through their base class, and the parameter descriptor they
 * fill. A table of effects runs through one test of names, counts and a save and load round trip;
 * the other tests cover malformed base chunks, ownership and text cutting in the descriptor, and
 * indexes outside the valid range.
 */
#include "audio/effects/effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "audio/effects/amplify_effect.h"
#include "audio/effects/channel_mix_effect.h"
#include "audio/effects/compressor_effect.h"
#include "audio/effects/effect_record_for_testing.h"
#include "audio/effects/gain_limit_effect.h"
#include "audio/effects/low_pass_effect.h"
#include "audio/effects/resample_effect.h"

namespace {

using effect_testing::SaveAndLoad;
using effect_testing::WriteThenRead;

struct Case {
  const char* name;
  int32_t type;
  int32_t params;
  int32_t presets;
  std::unique_ptr<Effect> (*make)();
};

// The last three rows expect the base class's answers: the unnamed text, and 0 for type,
// parameters and presets.
const Case kEffects[] = {
    {"Amplify", 1, 1, 4, [] { return std::unique_ptr<Effect>(new AmplifyEffect); }},
    {"Compressor", 2, 5, 2, [] { return std::unique_ptr<Effect>(new CompressorEffect); }},
    {"Low Pass", 15, 1, 8, [] { return std::unique_ptr<Effect>(new LowPassEffect); }},
    {"Unnamed Effect", 0, 0, 0, [] { return std::unique_ptr<Effect>(new GainLimitEffect); }},
    {"Unnamed Effect", 0, 0, 0, [] { return std::unique_ptr<Effect>(new ResampleEffect); }},
    {"Unnamed Effect", 0, 0, 0, [] { return std::unique_ptr<Effect>(new ChannelMixEffect); }},
};

TEST(Effect, NamesTypesCountsAndBaseFieldsRoundTrip) {
  for (const Case& c : kEffects) {
    std::unique_ptr<Effect> effect = c.make();
    char name[kEffectTextSize];
    EXPECT_STREQ(effect->GetName(name), c.name);
    EXPECT_EQ(effect->GetType(), c.type) << c.name;
    EXPECT_EQ(effect->GetParamCount(), c.params) << c.name;
    EXPECT_EQ(effect->GetPresetCount(), c.presets) << c.name;
    EXPECT_FALSE(effect->bypass);
    EXPECT_EQ(effect->setting, 0);

    // Both values differ from the defaults checked above, and the negative setting shows that the
    // sign survives being written as an unsigned 32-bit chunk.
    effect->bypass = true;
    effect->setting = -123456;
    // A fresh object starts at the defaults, so what is found in it afterwards must have come from
    // the record.
    std::unique_ptr<Effect> loaded = c.make();
    ASSERT_TRUE(SaveAndLoad(*effect, *loaded)) << c.name;
    EXPECT_TRUE(loaded->bypass) << c.name;
    EXPECT_EQ(loaded->setting, -123456) << c.name;
  }
}

TEST(Effect, BaseLoadTakesOnlyWellSizedFieldsAndSkipsOthers) {
  GainLimitEffect effect;
  // 5 is neither the default nor a value in the record (9 and 99), so keeping it proves that
  // neither chunk was taken.
  effect.setting = 5;
  ASSERT_TRUE(WriteThenRead(
      [](LTaggedChunkWriter& w) {
        w.WriteU32(777, 1);                 // unknown
        w.WriteU8(kEffectSettingTag, 9);    // too short for the setting: skipped
        w.BeginGroup(kEffectBaseGroupTag);  // a group the base rule does not know
        w.WriteU32(kEffectSettingTag, 99);
        w.EndGroup(kEffectBaseGroupTag);
        w.WriteU8(kEffectBypassTag, 1);
      },
      [&](ChunkIterator& it) { effect.Load(it); }));
  EXPECT_EQ(effect.setting, 5);
  // The bypass chunk comes last, so finding it set shows that loading went on past the skipped
  // chunks.
  EXPECT_TRUE(effect.bypass);
}

TEST(EffectParameter, SetOwnsValuesCutsTextsAndIgnoresKindNone) {
  EffectParameter p;
  // The upper bound needs more than 32 bits, so a copy narrower than the kind's 8 bytes would
  // show.
  const int64_t lo = -5, hi = 1LL << 40;
  std::string longName(400, 'n');
  p.Set(kParamKindInt64, &lo, &hi, longName.c_str(), "ms");
  ASSERT_TRUE(p.owned);
  EXPECT_EQ(p.valueSize, 8);
  EXPECT_EQ(strlen(p.name), kEffectTextSize - 1);
  EXPECT_STREQ(p.unit, "ms");
  int64_t v;
  memcpy(&v, p.max, 8);
  EXPECT_EQ(v, hi);

  const int8_t levelLo = -60, levelHi = 0;
  // Reusing the descriptor for a one-byte kind must replace the eight-byte values and their size.
  p.Set(kParamKindLevelDb, &levelLo, &levelHi, "Threshold", "dB");
  EXPECT_EQ(p.kind, kParamKindLevelDb);
  EXPECT_EQ(p.valueSize, 1);
  EXPECT_EQ(*static_cast<int8_t*>(p.min), -60);

  // Set returns for this kind before it releases anything, so the threshold description stays
  // whole.
  p.Set(kParamKindNone, nullptr, nullptr, "other", "");
  EXPECT_EQ(p.kind, kParamKindLevelDb);
  EXPECT_STREQ(p.name, "Threshold");
}

TEST(Effect, OutOfRangeIndexesLeaveEffectAndDescriptorAlone) {
  AmplifyEffect amplify;
  LowPassEffect lowPass;
  CompressorEffect compressor;
  Effect* effects[] = {&amplify, &lowPass, &compressor};
  const double big = 12345.0;
  EffectParameter p;
  for (Effect* effect : effects) {
    // -1 and the count are the nearest indexes outside the range on either side.
    for (int32_t index : {-1, effect->GetParamCount(), 1000}) {
      effect->SetParam(index, &big);
      effect->GetParamInfo(index, &p);
    }
    for (int32_t index : {-1, effect->GetPresetCount()})
      effect->ApplyPreset(index);
  }
  // Set would have marked the descriptor as owned, so this shows that no GetParamInfo call filled
  // it.
  EXPECT_FALSE(p.owned);
  EXPECT_EQ(amplify.gain, 1.0f);
  EXPECT_EQ(lowPass.cutoffHz, LowPassEffect::kDefaultCutoffHz);
  // An untouched compressor supplies the expected defaults, so the test need not repeat their
  // numbers.
  CompressorEffect fresh;
  EXPECT_EQ(compressor.threshold, fresh.threshold);
  EXPECT_EQ(compressor.ratio, fresh.ratio);
  EXPECT_EQ(compressor.attackMs, fresh.attackMs);
  EXPECT_EQ(compressor.releaseMs, fresh.releaseMs);
  EXPECT_EQ(compressor.limit, fresh.limit);
}

}  // namespace
