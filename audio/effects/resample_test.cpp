#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "audio/effects/half_band_source.h"
#include "audio/effects/resample_effect.h"
#include "audio/effects/resample_kernels.h"
#include "audio/effects/resample_source.h"
#include "audio/effects/sine_source_for_testing.h"
#include "audio/stream/silence_source.h"
#include "tests/support/fake_source.h"
#include "tests/support/sine_fit.h"

namespace {

TEST(ResampleFilterDesign, PhasesStepsAndCutoffs) {
  struct Case {
    int32_t in, out, mode;
    int64_t phases, step;
    double cutoff, beta;
  };
  const Case cases[] = {
      {44100, 22050, 0, 1, 2, 0.453125, 4.538},
      {8000, 44100, 0, 441, 80, 0.975, 5.6},
      {48000, 44100, 0, 147, 160, 44100.0 / 48000 - 0.046875, 4.538},
      {44100, 8000, 0, 80, 441, 8000.0 / 44100 - 0.046875, 4.538},
      {11025, 22050, 0, 2, 1, 0.975, 5.6},
      {44100, 8000, 1, 80, 441, 8000.0 / 44100 - 0.046875, 4.538},
      {44100, 22050, 1, 1, 2, 0.453125, 4.538},
      // No ratio with at most 255 phases is within 1e-5: the closest one wins.
      {44100, 44099, 1, 1, 1, 44099.0 / 44100 - 0.046875, 4.538},
  };
  for (const Case& c : cases) {
    ResampleFilterDesign d = ResampleFilterDesign::For(c.in, c.out, c.mode);
    EXPECT_EQ(d.phases, c.phases) << c.in << "->" << c.out << " mode " << c.mode;
    EXPECT_EQ(d.step, c.step) << c.in << "->" << c.out;
    EXPECT_DOUBLE_EQ(d.cutoff, c.cutoff) << c.in << "->" << c.out;
    EXPECT_EQ(d.beta, c.beta);
  }
}

TEST(ResampleFilterDesign, TapsAreAWindowedSincWithUnitGain) {
  ResampleFilterDesign d = ResampleFilterDesign::For(8000, 44100, 0);
  std::vector<float> taps(d.phases * ResampleFilterDesign::kTaps);
  d.FillTaps(taps.data());
  EXPECT_FLOAT_EQ(taps[31], 0.975f);  // phase 0, centre tap: t = 0
  for (int64_t r = 0; r < d.phases; r += 40) {
    double sum = 0.0;
    for (int j = 0; j < 63; ++j)
      sum += taps[r * 63 + j];
    EXPECT_NEAR(sum, 1.0, 2e-3) << "phase " << r;  // each phase passes DC at unit gain
  }
}

TEST(ResampleEffect, StagesForEachCase) {
  LSoundSource input = MakeSource<FakeSource>(44100, 2, 44100);
  ResampleEffect effect(8000);
  LSoundSource out;
  effect.CreateStream(out, input);
  ASSERT_EQ(out.GetRate(), 8000);
  EXPECT_EQ(out.GetChannels(), 2);
  // Two stages: 16000 to 8000 on top (one phase, step 2) of 44100 to 16000.
  const ResampleFilterDesign& top = static_cast<LResampleSource*>(out.Get())->Design();
  EXPECT_EQ(top.phases, 1);
  EXPECT_EQ(top.step, 2);

  ResampleEffect(22050).CreateStream(out, input);
  EXPECT_EQ(static_cast<LResampleSource*>(out.Get())->Design().step, 2);  // one stage
  EXPECT_EQ(out.GetMaxAmplitude(), 2.0f);                                 // twice the input's 1.0

  ResampleEffect(44100).CreateStream(out, input);
  EXPECT_EQ(out.Get(), input.Get());

  // Up-sampling by 4 or more: the short filter over the input doubled by the half-band stage.
  struct Upsampling {
    int32_t in, out;
    int32_t taps;
    int64_t phases, step;
  };
  const Upsampling upsamplings[] = {{8000, 44100, 16, 441, 160},
                                    {11025, 44100, 16, 2, 1},
                                    {12000, 44100, 63, 147, 40},
                                    {22050, 44100, 63, 2, 1}};
  for (const Upsampling& u : upsamplings) {
    ResampleEffect(u.out).CreateStream(out, MakeSource<FakeSource>(u.in, 1, u.in));
    const ResampleFilterDesign& design = static_cast<LResampleSource*>(out.Get())->Design();
    EXPECT_EQ(out.GetRate(), u.out);
    EXPECT_EQ(design.tapCount, u.taps) << u.in << "->" << u.out;
    EXPECT_EQ(design.phases, u.phases) << u.in << "->" << u.out;
    EXPECT_EQ(design.step, u.step) << u.in << "->" << u.out;
  }
  LSoundSource failed(kSourceBadFormat);
  ResampleEffect(8000).CreateStream(out, failed);
  EXPECT_EQ(out.Get(), LSilenceSource::Shared());
  LSoundSource empty;
  ResampleEffect(8000).CreateStream(out, empty);
  EXPECT_EQ(out.Get(), LSilenceSource::Shared());

  LResampleSource badRate(input, 0, 0);
  EXPECT_EQ(badRate.GetRate(), 44100);
  EXPECT_EQ(badRate.GetStatus(), kSourceBadFormat);
}

TEST(ResampleSource, OneKilohertzSineKeepsItsSnr) {
  struct Case {
    int32_t in, out;
    uint8_t channels;
  };
  const Case cases[] = {{44100, 22050, 1}, {8000, 44100, 2},  {48000, 44100, 2},
                        {44100, 8000, 1},  {22050, 44100, 1}, {11025, 8000, 2}};
  for (const Case& c : cases) {
    LSoundSource input = MakeSource<SineSource>(c.in, c.channels, 1000.0, c.in * 2, 0.5f);
    LSoundSource out;
    ResampleEffect(c.out).CreateStream(out, input);
    // Half a second of output after the first 0.1 s, away from the start's transient.
    const int64_t skip = c.out / 10;
    std::vector<float> head(static_cast<size_t>(skip) * c.channels);
    std::vector<float> body(static_cast<size_t>(c.out / 2) * c.channels);
    out->Read(head.data(), skip);
    for (int64_t done = 0; done < c.out / 2; done += 4000) {
      const int64_t n = std::min<int64_t>(4000, c.out / 2 - done);
      out->Read(body.data() + done * c.channels, n);
    }
    // The fitted sine's time origin is the first frame of `body`.
    for (uint32_t k = 0; k < c.channels; ++k) {
      const double snr = tarvel::test::SineFitSnrDb(body, c.channels, k, 1000.0, c.out);
      EXPECT_GE(snr, 65.0) << c.in << "->" << c.out << " channel " << k;
      RecordProperty(std::to_string(c.in) + "_" + std::to_string(c.out) + "_snr_db",
                     std::to_string(snr));
    }
  }
}

// Up-sampling by 4 or more goes through the half-band stage and a 16-tap filter instead of the
// 63-tap filter from the input rate: tones across the pass band (up to 0.45 of the input rate)
// come out at least as clean (images and ringing) and as close to unit gain as through the 63-tap
// stage alone.
TEST(ResampleEffect, HalfBandUpsamplingKeepsTheFiltersQuality) {
  const std::pair<int32_t, int32_t> rates[] = {{8000, 44100}, {11025, 48000}};
  const double tones[] = {0.0125, 0.125, 0.25, 0.375, 0.45};  // of the input rate
  for (const auto& [in, out] : rates) {
    for (double tone : tones) {
      const double hz = tone * in;
      // Half a second after the first 0.1 s (away from the start's transient).
      auto measure = [&](LSoundSource stage, double* snrDb, double* gainError) {
        std::vector<float> head(out / 10), body(out / 2);
        stage->Read(head.data(), out / 10);
        stage->Read(body.data(), out / 2);
        *snrDb = tarvel::test::SineFitSnrDb(body, 1, 0, hz, out);
        *gainError = std::fabs(tarvel::test::SineFitAmplitude(body, hz, out) / 0.5 - 1.0);
      };
      LSoundSource chain;
      ResampleEffect(out).CreateStream(chain, MakeSource<SineSource>(in, 1, hz, 2 * in, 0.5f));
      LSoundSource single =
          MakeSource<LResampleSource>(MakeSource<SineSource>(in, 1, hz, 2 * in, 0.5f), out, 0);
      double chainSnr, chainGainError, singleSnr, singleGainError;
      measure(chain, &chainSnr, &chainGainError);
      measure(single, &singleSnr, &singleGainError);
      EXPECT_GE(chainSnr, singleSnr) << in << "->" << out << " at " << hz << " Hz";
      EXPECT_LE(chainGainError, std::max(singleGainError, 1e-4))
          << in << "->" << out << " at " << hz << " Hz";
    }
  }
}

TEST(ResampleSource, SeekThenReadEqualsContinuousReading) {
  struct Case {
    int32_t in, out;
    uint8_t channels;
    bool effect;  // the stages ResampleEffect builds (through the half-band when up by 4 or more)
  };
  const Case cases[] = {{44100, 22050, 2, false}, {8000, 44100, 1, false}, {48000, 44100, 3, false},
                        {8000, 44100, 1, true},   {8000, 44100, 2, true},  {11025, 48000, 3, true}};
  auto build = [](const Case& c, int64_t inputFrames) {
    LSoundSource input = MakeSource<FakeSource>(c.in, c.channels, inputFrames);
    if (!c.effect)
      return MakeSource<LResampleSource>(input, c.out, 0);
    LSoundSource out;
    ResampleEffect(c.out).CreateStream(out, input);
    return out;
  };
  for (const Case& c : cases) {
    const int64_t inputFrames = 3 * c.in;
    LSoundSource continuous = build(c, inputFrames);
    const int64_t length = continuous->GetLength();
    EXPECT_EQ(length, inputFrames * c.out / c.in);
    std::vector<float> all(static_cast<size_t>(length) * c.channels);
    for (int64_t done = 0; done < length; done += 8192)
      continuous->Read(all.data() + done * c.channels, std::min<int64_t>(8192, length - done));
    EXPECT_EQ(continuous->GetPosition(), length);

    LSoundSource seeking = build(c, inputFrames);
    for (int64_t p : {int64_t{0}, int64_t{1}, int64_t{15}, int64_t{440}, int64_t{441}, length / 2,
                      length - 100}) {
      seeking->Seek(p);
      EXPECT_EQ(seeking->GetPosition(), p);
      std::vector<float> part(100 * c.channels);
      seeking->Read(part.data(), 100);
      EXPECT_EQ(seeking->GetPosition(), p + 100);
      for (size_t i = 0; i < part.size(); ++i)
        ASSERT_EQ(part[i], all[p * c.channels + i]) << c.in << "->" << c.out << " at " << p;
    }
  }
}

TEST(ResampleSource, GrowingInputHoldsBackTheFilterMargin) {
  auto* fake = new FakeSource(22050, 1, 22050);
  fake->growing = true;
  LSoundSource input = LSoundSource::Adopt(fake);
  LResampleSource stage(input, 44100, 0);
  EXPECT_EQ(stage.GetLength(), 2 * (22050 - 33));
  std::vector<float> out(8192);
  stage.Read(out.data(), 8192);
  EXPECT_EQ(stage.GetPosition(), 8192);
  EXPECT_LE(fake->position, 22050);  // reads no further than the input has

  // Through the half-band stage: it holds back the 64 frames its filter needs after a frame, the
  // short filter 10 of the doubled frames: (2 x (8000 - 64) - 10) x 441 / 160 frames.
  LSoundSource growingInput = MakeSource<FakeSource>(8000, 1, 8000);
  auto* growing = static_cast<FakeSource*>(growingInput.Get());
  growing->growing = true;
  LSoundSource chain;
  ResampleEffect(44100).CreateStream(chain, growingInput);
  EXPECT_EQ(chain->GetLength(), 43719);
  std::vector<float> part(43719);
  chain->Read(part.data(), 43719);
  EXPECT_EQ(chain->GetPosition(), 43719);
  EXPECT_LE(growing->position, 8000);
  EXPECT_NE(part[43718], 0.0f);  // the last frame still comes from the input
}

}  // namespace

namespace {

// The filter kernels against the direct double sum of the same taps and frames, through refills
// (the window reaching the buffered count) and phase steps of several ratios: the 63-tap kernel and
// the short one.
TEST(ResampleKernels, MatchTheDirectSum) {
  struct Case {
    int64_t phases, step;
  };
  const Case cases[] = {{1, 2}, {441, 80}, {147, 160}, {160, 441}, {3, 1}, {441, 160}};
  struct Kernel {
    int64_t taps;
    int64_t (*tapsPerPhase)(uint32_t);
    void (*layOut)(uint32_t, int64_t, float*);
    decltype(&resample_kernels::Filter) filter;
  };
  const Kernel kernels[] = {{ResampleFilterDesign::kTaps, resample_kernels::TapsPerPhase,
                             resample_kernels::LayOutTaps, resample_kernels::Filter},
                            {ResampleFilterDesign::kShortTaps, resample_kernels::ShortTapsPerPhase,
                             resample_kernels::LayOutShortTaps, resample_kernels::FilterShort}};
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (const Kernel& kernel : kernels) {
    for (const Case& c : cases) {
      for (uint32_t channels : {1u, 2u}) {
        const int64_t bufferFrames = 700;
        std::vector<float> plain(c.phases * kernel.taps);
        for (float& tap : plain)
          tap = value(random);
        std::vector<float> taps(c.phases * kernel.tapsPerPhase(channels));
        std::copy(plain.begin(), plain.end(), taps.begin());
        kernel.layOut(channels, c.phases, taps.data());
        std::vector<float> buffer((bufferFrames + kernel.taps) * channels);
        for (float& x : buffer)
          x = value(random);
        const int64_t count = bufferFrames;
        resample_kernels::Cursor cursor{3, 0};
        std::vector<float> out(8200 * channels);
        int64_t written = 0;
        // Ask in uneven blocks until the window reaches the count.
        for (int64_t block : {1, 7, 100, 4000}) {
          written += kernel.filter(channels, taps.data(), buffer.data(), count, c.phases, c.step,
                                   &cursor, out.data() + written * channels, block);
        }
        // The same walk by the rules, summed in double.
        int64_t readIndex = 3, accumulator = 0, expected = 0;
        for (;; ++expected) {
          readIndex += accumulator / c.phases;
          accumulator %= c.phases;
          if (readIndex >= count)
            break;
          for (uint32_t k = 0; k < channels; ++k) {
            double sum = 0.0;
            for (int64_t j = 0; j < kernel.taps; ++j) {
              sum += static_cast<double>(plain[accumulator * kernel.taps + j]) *
                     buffer[(readIndex + j) * channels + k];
            }
            ASSERT_NEAR(out[expected * channels + k], sum, 2e-5)
                << kernel.taps << " taps " << c.phases << "/" << c.step << " frame " << expected
                << " channel " << k;
          }
          accumulator += c.step;
        }
        EXPECT_EQ(written, expected) << c.phases << "/" << c.step;
        EXPECT_EQ(cursor.readIndex, readIndex);
        EXPECT_EQ(cursor.accumulator, accumulator);
      }
    }
  }
}

// The half-band interpolation against the direct double sum, for sample counts that do and do not
// fill whole blocks.
TEST(ResampleKernels, HalfBandMatchesTheDirectSum) {
  constexpr int64_t kPairs = resample_kernels::kHalfBandPairs;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  float taps[kPairs];
  for (float& tap : taps)
    tap = value(random) / kPairs;
  for (uint32_t channels : {1u, 2u, 3u}) {
    for (int64_t frames : {int64_t{1}, int64_t{32}, int64_t{45}}) {
      // kPairs - 1 frames before, kPairs after, and room for the last block.
      const int64_t samples = frames * channels;
      std::vector<float> in((2 * kPairs + frames) * channels + resample_kernels::kHalfBandBlock);
      for (float& x : in)
        x = value(random);
      std::vector<float> odd(samples + resample_kernels::kHalfBandBlock);
      const float* x = in.data() + (kPairs - 1) * channels;
      resample_kernels::HalfBandOdd(taps, x, samples, channels, odd.data());
      for (int64_t i = 0; i < samples; ++i) {
        double sum = 0.0;
        for (int64_t k = 0; k < kPairs; ++k)
          sum += double(taps[k]) * (double(x[i - k * channels]) + x[i + (k + 1) * channels]);
        ASSERT_NEAR(odd[i], sum, 1e-6) << channels << " channels, sample " << i;
      }
    }
  }
}

}  // namespace
