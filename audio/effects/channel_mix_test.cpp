/*
 * Tests the mixing stage against formulas written out a second time here, and the stereo join that
 * combines two sources. TableSource produces samples computed from frame and channel, and Mix runs
 * them through ChannelMixEffect, so an expected value can be worked out without reading the input.
 * Further tests cover cases where the effect returns its input, reads longer than one work block
 * and stages over failed inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/effects/channel_mix_effect.h"
#include "audio/effects/channel_mix_source.h"
#include "audio/effects/sine_source_for_testing.h"
#include "audio/effects/stereo_join_source.h"
#include "tests/support/fake_source.h"

namespace {

// Written out instead of taken from LChannelMixSource::kMinus3Db, so a change of that constant
// shows up as failures.
constexpr float g = 0.70794576f;

// A source whose frame f, channel k holds value(f, k); maximum amplitude 1.0.
class TableSource : public FakeSource {
 public:
  TableSource(uint8_t channels, float (*value)(int64_t, uint32_t))
      : FakeSource(8000, channels, 100000), value_(value) {}
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i, ++position) {
      for (uint32_t k = 0; k < channels_; ++k)
        *out++ = value_(position, k);
    }
  }

 private:
  float (*value_)(int64_t, uint32_t);
};

// Distinct values per channel so that every weight shows: 1, 2, 4, 8, ... times a per-frame base.
float Distinct(int64_t f, uint32_t k) {
  // Frame 0 of channel 3 is 1/64 * 8 = 0.125. These values are exact in a float, and the base
  // repeats after seven frames.
  return static_cast<float>((f % 7) + 1) / 64.0f * static_cast<float>(1u << k);
}

// The two counts must differ, or the effect would return the input and no mix would be tested. The
// effect is a temporary; the stage lives on through its handle, which stageOut can pass to the
// caller.
std::vector<float> Mix(uint8_t from, uint8_t to, int64_t frames, LSoundSource* stageOut = nullptr) {
  LSoundSource input = MakeSource<TableSource>(from, Distinct);
  LSoundSource stage;
  ChannelMixEffect(to).CreateStream(stage, input);
  std::vector<float> out(static_cast<size_t>(frames) * to);
  stage->Read(out.data(), frames);
  if (stageOut)
    *stageOut = stage;
  return out;
}

TEST(ChannelMix, EachConversionFollowsItsFormula) {
  struct Case {
    uint8_t from, to;
    float (*expected)(const float* in, uint32_t c);
    float maxAmplitude;
  };
  const Case cases[] = {
      {1, 2, [](const float* in, uint32_t) { return in[0]; }, 1.0f},
      {2, 1, [](const float* in, uint32_t) { return in[0] + in[1]; }, 2.0f},
      {6, 1,
       [](const float* in, uint32_t) {
         // For frame 0 the inputs are 1, 2, 4, 8, 16 and 32 over 64, which gives (5.5 + 28g) / 64,
         // about 0.396.
         return g * in[2] + 0.5f * (in[0] + in[1] + in[3] + g * (in[4] + in[5]));
       },
       1.5f + 2 * g},
      {8, 1,
       [](const float* in, uint32_t) {
         return g * in[2] +
                0.5f * (in[0] + in[1] + in[3] + 0.5f * (in[6] + in[7]) + g * (in[4] + in[5]));
       },
       2.0f + 2 * g},
      {3, 1, [](const float* in, uint32_t) { return in[0] + in[1] + in[2]; }, 3.0f},
      {4, 2, [](const float* in, uint32_t c) { return 0.5f * (in[c] + in[c + 2]); }, 1.0f},
      {6, 2,
       [](const float* in, uint32_t c) { return in[c] + g * (in[2] + in[4 + c]) + 0.5f * in[3]; },
       1.5f + 2 * g},
      {8, 2,
       [](const float* in, uint32_t c) {
         // 4 + c and 6 + c choose the surround and side channels on the same side as output c.
         return in[c] + g * (in[2] + in[4 + c]) + 0.5f * (in[6 + c] + in[3]);
       },
       2.0f + 2 * g},
      {8, 6, [](const float* in, uint32_t c) { return c < 4 ? in[c] : g * (in[c] + in[c + 2]); },
       2 * g},
      {3, 2, [](const float* in, uint32_t c) { return in[c]; }, 1.0f},
      {2, 5, [](const float* in, uint32_t c) { return in[c % 2]; }, 1.0f},
  };
  for (const Case& c : cases) {
    LSoundSource stage;
    std::vector<float> out = Mix(c.from, c.to, 20, &stage);
    EXPECT_EQ(stage.GetChannels(), c.to);
    EXPECT_FLOAT_EQ(stage.GetMaxAmplitude(), c.maxAmplitude) << int{c.from} << "->" << int{c.to};
    for (int64_t f = 0; f < 20; ++f) {
      // Eight is the widest input in the table; a wider case needs a larger array.
      float in[8];
      for (uint32_t k = 0; k < c.from; ++k)
        in[k] = Distinct(f, k);
      for (uint32_t k = 0; k < c.to; ++k)
        ASSERT_FLOAT_EQ(out[f * c.to + k], c.expected(in, k))
            << int{c.from} << "->" << int{c.to} << " frame " << f << " channel " << k;
    }
  }
}

TEST(ChannelMix, FullScaleStereoToMonoReachesTwo) {
  LSoundSource input = MakeSource<TableSource>(2, [](int64_t, uint32_t) { return 1.0f; });
  LSoundSource stage;
  ChannelMixEffect(1).CreateStream(stage, input);
  float out[10];
  stage->Read(out, 10);
  for (float v : out)
    EXPECT_EQ(v, 2.0f);
  EXPECT_EQ(stage.GetMaxAmplitude(), 2.0f);  // so a limiter deciding by it engages
}

TEST(ChannelMix, ReturnsTheInputWhenNothingIsToBeDone) {
  LSoundSource stereo = MakeSource<FakeSource>(8000, 2, 100);
  LSoundSource out;
  ChannelMixEffect(2).CreateStream(out, stereo);
  EXPECT_EQ(out.Get(), stereo.Get());
  ChannelMixEffect(0).CreateStream(out, stereo);
  EXPECT_EQ(out.Get(), stereo.Get());
  auto* failedSource = new FakeSource(8000, 2, 100);
  failedSource->SetStatus(kSourceBadFormat);
  LSoundSource failed = LSoundSource::Adopt(failedSource);
  // Stereo to mono would need a stage, but a failed input is returned before the counts matter.
  ChannelMixEffect(1).CreateStream(out, failed);
  EXPECT_EQ(out.Get(), failed.Get());
}

TEST(ChannelMix, LongReadsAndUnusableStages) {
  std::vector<float> out = Mix(2, 1, 20000);  // more than one work block
  // The checked frames fall in all three blocks (8192, 8192 and 3616 frames). As 8192 is not a
  // multiple of 7, a block read twice or left out would shift the values.
  for (int64_t f = 0; f < 20000; f += 997)
    ASSERT_FLOAT_EQ(out[f], Distinct(f, 0) + Distinct(f, 1)) << f;

  LSoundSource failed(kSourceCannotOpen);
  // Create is called directly because the effect would hand back the failed input.
  LSoundSource stage = LSoundSource::Adopt(LChannelMixSource::Create(failed, 2));
  EXPECT_EQ(stage.GetStatus(), kSourceInputUnusable);
  std::vector<float> silent(200, 1.0f);
  stage->Read(silent.data(), 100);
  for (float v : silent)
    ASSERT_EQ(v, 0.0f);

  LSoundSource input = MakeSource<FakeSource>(8000, 2, 100);
  LSoundSource noChannels = LSoundSource::Adopt(LChannelMixSource::Create(input, 0));
  EXPECT_EQ(noChannels.GetChannels(), 1);
  EXPECT_EQ(noChannels.GetStatus(), kSourceBadFormat);
}

TEST(StereoJoin, LeftAndRightAfterMixingAndResampling) {
  // Both sides last two seconds: 32000 frames at 16000 Hz and 16000 at 8000 Hz.
  LSoundSource left = MakeSource<SineSource>(16000, 2, 500.0, 32000, 0.25f, 0.5f);
  LSoundSource right = MakeSource<SineSource>(8000, 1, 500.0, 16000, 0.5f, 0.9f);
  LStereoJoinSource join(left, right);
  EXPECT_EQ(join.GetRate(), 16000);
  EXPECT_EQ(join.GetChannels(), 2);
  EXPECT_EQ(join.GetStatus(), kSourceUsable);
  // The larger of the prepared maxima: the left mixed to mono (2 x 0.5) or the right resampled
  // (2 x 0.9).
  EXPECT_FLOAT_EQ(join.GetMaxAmplitude(), 1.8f);
  EXPECT_EQ(join.GetLength(), 32000);

  std::vector<float> out(2 * 10000);
  join.Read(out.data(), 10000);
  EXPECT_EQ(join.GetPosition(), 10000);
  // A separate source with the left tone, so its position does not depend on what join has read.
  SineSource reference(16000, 2, 500.0, 32000, 0.25f);
  std::vector<float> stereo(2 * 10000);
  reference.Read(stereo.data(), 10000);
  for (int64_t f = 0; f < 10000; f += 101) {
    ASSERT_FLOAT_EQ(out[2 * f], stereo[2 * f] + stereo[2 * f + 1]) << f;
    // The right side is a 500 Hz sine of amplitude 0.5 at the left's rate.
    if (f > 100) {
      // With steps of 101 the condition leaves out frame 0 alone. The resampled tone is
      // approximate, hence a wider tolerance than on the left.
      const double expected = 0.5 * std::sin(2.0 * std::numbers::pi * 500.0 * f / 16000.0);
      ASSERT_NEAR(out[2 * f + 1], expected, 2e-3) << f;
    }
  }

  join.Seek(5000);
  EXPECT_EQ(join.GetPosition(), 5000);

  LSoundSource failed(kSourceCannotOpen);
  // One usable side is enough; the join reports failure when both inputs have failed.
  EXPECT_EQ(LStereoJoinSource(failed, right).GetStatus(), kSourceUsable);
  EXPECT_EQ(LStereoJoinSource(failed, failed).GetStatus(), kSourceInputUnusable);
  auto* wideFailed = new FakeSource(8000, 4, 100);
  wideFailed->SetStatus(kSourceBadFormat);
  LSoundSource wide = LSoundSource::Adopt(wideFailed);
  LStereoJoinSource overWide(wide, wide);
  // Ones in the buffer show that silence is written, two channels wide even though the inputs have
  // four.
  std::vector<float> silent(2 * 9000, 1.0f);
  overWide.Read(silent.data(), 9000);
  for (float v : silent)
    ASSERT_EQ(v, 0.0f);
}

}  // namespace
