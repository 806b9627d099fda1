/*
 * Checks the effect's settings layer: parameters travel as raw bytes in and out, settings are
 * matched against presets, saved to records and turned into a stream stage. The tests set public
 * fields or call SetParam, then read back through GetParamInfo, a second effect or the created
 * stream. The record tests also feed hand-written chunks in the older layouts. The last test
 * covers the dB conversions that thresholds and limits depend on.
 */
#include "audio/effects/compressor_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/effects/compressor_source.h"
#include "audio/effects/effect_record_for_testing.h"
#include "audio/effects/sine_source_for_testing.h"

namespace {

using effect_testing::SaveAndLoad;
using effect_testing::WriteThenRead;

// Copies the reported value out of the parameter's raw bytes. T must be the type the effect stores
// there: int8_t for levels, double for the ratio, int64_t for times. A wider or narrower T would
// read the wrong bytes without any error.
template <typename T>
T Current(CompressorEffect& effect, int32_t index) {
  EffectParameter p;
  effect.GetParamInfo(index, &p);
  T v;
  memcpy(&v, p.current, sizeof v);
  return v;
}

TEST(CompressorEffect, ResetValuesAsParameters) {
  CompressorEffect effect;
  effect.threshold = -3;
  effect.Reset();
  EXPECT_EQ(Current<int8_t>(effect, 0), -60);
  EXPECT_NEAR(Current<double>(effect, 1), 1.0, 1e-6);
  EXPECT_EQ(Current<int64_t>(effect, 2), 20);
  EXPECT_EQ(Current<int8_t>(effect, 3), 0);
  EXPECT_EQ(Current<int64_t>(effect, 4), 500);
  // The field holds the amplitude form of the default 1 dB per dB: 10^(-1/20) = 0.89125.
  EXPECT_FLOAT_EQ(effect.ratio, 0.8912509381337456f);

  const char* names[] = {"Threshold", "Ratio", "Attack Time", "Limit", "Release Time"};
  const int32_t kinds[] = {kParamKindLevelDb, kParamKindDouble, kParamKindInt64, kParamKindLevelDb,
                           kParamKindInt64};
  for (int32_t i = 0; i < 5; ++i) {
    EffectParameter p;
    effect.GetParamInfo(i, &p);
    EXPECT_STREQ(p.name, names[i]);
    EXPECT_EQ(p.kind, kinds[i]);
  }
}

TEST(CompressorEffect, SetParamAndRatioReporting) {
  CompressorEffect effect;
  const int8_t threshold = -25, limit = -5;
  const double ratio = 2.0;
  // Times go in as 32-bit integers but are reported as 64-bit ones, so SetParam and Current need
  // different types for the same parameter.
  const int32_t attack = 150, release = 900;
  effect.SetParam(0, &threshold);
  effect.SetParam(1, &ratio);
  effect.SetParam(2, &attack);
  effect.SetParam(3, &limit);
  effect.SetParam(4, &release);
  EXPECT_EQ(effect.threshold, -25);
  EXPECT_EQ(effect.limit, -5);
  // A ratio of 2 dB per dB is held as 10^(-2/20) = 10^-0.1, about 0.794. Reading it back takes the
  // logarithm again, hence the tolerance on the reported 2.0.
  EXPECT_FLOAT_EQ(effect.ratio, std::pow(10.0f, -0.1f));
  EXPECT_EQ(effect.attackMs, 150);
  EXPECT_EQ(effect.releaseMs, 900);
  EXPECT_NEAR(Current<double>(effect, 1), 2.0, 1e-5);
  // The reported ratio stays inside 1..5.
  for (double r : {0.0, 0.5, 7.0}) {
    // 0.0 and 0.5 must report exactly 1.0, and 7.0 exactly 5.0.
    effect.SetParam(1, &r);
    EXPECT_EQ(Current<double>(effect, 1), r < 1.0 ? 1.0 : 5.0) << r;
  }
}

TEST(CompressorEffect, Presets) {
  CompressorEffect effect;
  // The default settings match neither preset, and -1 stands for no match.
  EXPECT_EQ(effect.GetCurrentPreset(), -1);
  effect.ApplyPreset(1);
  EXPECT_EQ(effect.GetCurrentPreset(), 1);
  EXPECT_EQ(effect.threshold, -6);
  EXPECT_EQ(effect.limit, 3);
  EXPECT_EQ(effect.attackMs, 100);
  EXPECT_EQ(effect.releaseMs, 500);
  effect.ApplyPreset(0);
  EXPECT_EQ(effect.GetCurrentPreset(), 0);
  // One millisecond off in a single field is enough to lose the match, so presets are compared
  // exactly.
  effect.releaseMs = 501;
  EXPECT_EQ(effect.GetCurrentPreset(), -1);
  char name[kEffectTextSize] = "untouched";
  effect.GetPresetName(1, name);
  EXPECT_STREQ(name, "TV / Radio Advertisement");
  // Index 2 is past the last preset, so the buffer must keep the name written by the call before.
  effect.GetPresetName(2, name);
  EXPECT_STREQ(name, "TV / Radio Advertisement");
}

TEST(CompressorEffect, BypassedOrNeutralReturnsTheInput) {
  LSoundSource input = MakeSource<SineSource>(8000, 1, 440.0, 8000);
  CompressorEffect effect;
  LSoundSource out;
  effect.CreateStream(out, input);
  // The default settings lift quiet levels, so they are not neutral and a new stage is made around
  // the input.
  EXPECT_NE(out.Get(), input.Get());
  EXPECT_EQ(out.GetMaxAmplitude(), LCompressorSource::kMaxAmplitude);

  effect.bypass = true;
  effect.CreateStream(out, input);
  EXPECT_EQ(out.Get(), input.Get());

  CompressorEffect neutral;
  neutral.threshold = 0;
  neutral.limit = 2;
  // The field takes the amplitude form, so 1.0 means 0 dB of gain change per dB. With threshold 0
  // and limit 2 the curve would be 1 at each level up to the limit, and the effect hands back the
  // input instead of a stage.
  neutral.ratio = 1.0f;
  neutral.CreateStream(out, input);
  EXPECT_EQ(out.Get(), input.Get());
}

TEST(CompressorEffect, RecordRoundTripAndOlderForms) {
  CompressorEffect effect;
  effect.threshold = -17;
  effect.ratio = CompressorEffect::RatioAmplitude(3.0);
  effect.attackMs = 150;
  effect.releaseMs = 700;
  // Silence is worth its own check: it is saved as amplitude 0.0, which has no logarithm and must
  // still load as the silence value.
  effect.limit = kLevelSilence;
  effect.bypass = true;
  effect.setting = 11;
  CompressorEffect loaded;
  ASSERT_TRUE(SaveAndLoad(effect, loaded));
  EXPECT_EQ(loaded.threshold, -17);
  // The ratio is stored as the held float itself, so it must come back bit for bit, while the
  // threshold goes through an amplitude and is rounded back to whole dB.
  EXPECT_EQ(loaded.ratio, effect.ratio);
  EXPECT_EQ(loaded.attackMs, 150);
  EXPECT_EQ(loaded.releaseMs, 700);
  EXPECT_EQ(loaded.limit, kLevelSilence);
  EXPECT_TRUE(loaded.bypass);
  EXPECT_EQ(loaded.setting, 11);

  // 8.24 fixed-point threshold and limit, written in another order among unknown chunks.
  CompressorEffect old;
  ASSERT_TRUE(WriteThenRead(
      [](LTaggedChunkWriter& w) {
        // 8.24 fixed point divides by 2^24 = 16777216, so 2^23 gives 0.5 and 1677722 gives 0.1.
        w.WriteU32(CompressorEffect::kOldLimitTag, 1u << 23);  // 0.5: -6 dB
        w.WriteU32(4242, 7);
        w.WriteU32(CompressorEffect::kOldThresholdTag, 1677722);  // 0.1: -20 dB
        w.WriteU32(CompressorEffect::kReleaseTag, 250);
      },
      [&](ChunkIterator& it) { old.Load(it); }));
  EXPECT_EQ(old.threshold, -20);
  EXPECT_EQ(old.limit, -6);
  EXPECT_EQ(old.releaseMs, 250);
  EXPECT_FALSE(old.bypass);  // 8192 outside the base group is the threshold

  CompressorEffect positional;
  ASSERT_TRUE(WriteThenRead(
      [](LTaggedChunkWriter& w) {
        // These tags match none of the record tags; the positional form tells the values apart by
        // their order alone. The second value is already the held ratio amplitude and is taken
        // over unconverted.
        w.WriteFloat(1, 0.01f);  // -40 dB
        w.WriteFloat(2, 0.5f);
        w.WriteU32(3, 42);
        w.WriteFloat(4, 0.0f);  // silence
      },
      [&](ChunkIterator& it) { positional.LoadPositional(it); }));
  EXPECT_EQ(positional.threshold, -40);
  EXPECT_EQ(positional.ratio, 0.5f);
  EXPECT_EQ(positional.attackMs, 42);
  EXPECT_EQ(positional.limit, kLevelSilence);
}

TEST(DbLevel, AmplitudesAndLevels) {
  EXPECT_EQ(AmplitudeToLevel(1.0), 0);
  EXPECT_EQ(AmplitudeToLevel(0.0), kLevelSilence);
  EXPECT_EQ(AmplitudeToLevel(-1.0), kLevelSilence);
  EXPECT_EQ(AmplitudeToLevel(1e9), 127);
  EXPECT_EQ(AmplitudeToLevel(std::pow(10.0, -126.4 / 20)), -126);
  // -126.6 rounds to -127, which is below the lowest level and so becomes silence, while -126.4
  // above still rounds to -126.
  EXPECT_EQ(AmplitudeToLevel(std::pow(10.0, -126.6 / 20)), kLevelSilence);
  EXPECT_EQ(AmplitudeToLevel(std::pow(10.0, 2.6 / 20)), 3);
  EXPECT_EQ(AmplitudeToLevel(std::pow(10.0, -2.6 / 20)), -3);
  EXPECT_EQ(AmplitudeToLevel(std::pow(10.0, -2.4 / 20)), -2);
  EXPECT_EQ(RoundLevel(2.5), 3);  // halves away from zero
  EXPECT_EQ(RoundLevel(-2.5), -3);
  EXPECT_EQ(LevelToAmplitude(kLevelSilence), 0.0f);
  EXPECT_EQ(static_cast<uint8_t>(kLevelSilence), 129);
  EXPECT_FLOAT_EQ(LevelToAmplitude(-20), 0.1f);
  EXPECT_FLOAT_EQ(LevelToPower(-20), 0.01f);
  EXPECT_EQ(ClampLevel(300), 127);
  EXPECT_EQ(ClampLevel(-127), kLevelSilence);
  // Each level must survive the trip through its amplitude, since saved records depend on it. The
  // counter is an int32_t because a DbLevel could never exceed 127 and the loop would not end.
  for (int32_t db = -126; db <= 127; ++db)
    ASSERT_EQ(AmplitudeToLevel(LevelToAmplitude(static_cast<DbLevel>(db))), db);
}

}  // namespace
