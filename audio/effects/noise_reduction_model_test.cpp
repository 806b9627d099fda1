#include "audio/effects/noise_reduction_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// A frame of speech-like content: a few harmonics and some noise, Hamming-windowed and transformed
// as the calling process does it.
void LoadFrame(NoiseReductionModel& model, uint32_t seed) {
  const int64_t n = model.GetFftSize();
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  std::vector<float> samples(n);
  for (int64_t i = 0; i < n; ++i) {
    samples[i] = noise(random);
    for (int h = 1; h <= 5; ++h)
      samples[i] += 0.2f / h * std::sin(2.0f * std::numbers::pi_v<float> * 180.0f * h * i / 8000);
  }
  model.GetFrame().LoadWindowed(samples.data(), n, model.GetWindow(), 1, 0);
  model.GetFft().Transform(model.GetFrame().Real(), model.GetFrame().Imag());
}

TEST(NoiseReductionModel, SizesAt8000Hz) {
  NoiseReductionModel model;
  ASSERT_TRUE(model.Init(8000, 2));
  EXPECT_EQ(model.GetFrameSamples(), 800);
  EXPECT_EQ(model.GetFftSize(), 1024);
  EXPECT_EQ(model.GetBandLow(), 26);
  EXPECT_EQ(model.GetBandHigh(), 512);
  EXPECT_NEAR(model.GetWindow()[0], 0.08, 1e-12);  // Hamming
  for (int64_t k = 0; k < 512; ++k)
    ASSERT_EQ(model.GetLimits()[k], 1.0);
  // Spreading is 1 on the diagonal and falls off; inhibition peaks on the diagonal at
  // 0.3989 x (1 - 0.5).
  EXPECT_DOUBLE_EQ(model.GetSpreading()[100 * 512 + 100], 1.0);
  EXPECT_LT(model.GetSpreading()[100 * 512 + 140], 0.5);
  EXPECT_DOUBLE_EQ(model.GetInhibition()[100 * 512 + 100], 0.3989 * 0.5);

  NoiseReductionModel wide;
  ASSERT_TRUE(wide.Init(22050, 1));
  EXPECT_EQ(wide.GetFftSize(), 2048);
  EXPECT_EQ(wide.GetBandHigh(), 372);
  EXPECT_EQ(wide.GetBandLow(), 19);
  EXPECT_FALSE(NoiseReductionModel().Init(0, 1));
}

TEST(NoiseReductionModel, PercentZeroSilencesTheBandAndCapsTheRestAtTheProfile) {
  NoiseReductionModel model;
  ASSERT_TRUE(model.Init(8000, 1));
  const int64_t n = model.GetFftSize();
  double* profile = model.GetProfile(0);
  for (int64_t k = 0; k < n / 2; ++k)
    profile[k] = 1e-4;
  LoadFrame(model, 1);
  const std::vector<double> re(model.GetFrame().Real(), model.GetFrame().Real() + n);
  const std::vector<double> im(model.GetFrame().Imag(), model.GetFrame().Imag() + n);
  model.Update(0);
  for (int64_t k = 26; k < 512; ++k)
    ASSERT_EQ(model.GetLimits()[k], 0.0) << k;
  for (int64_t k = 0; k < 26; ++k)
    ASSERT_EQ(model.GetLimits()[k], 1.0) << k;
  model.Cap(0);
  // Back in the time domain: only the bins below the band remain, each capped at the profile.
  FftFrame expected;
  ASSERT_TRUE(expected.Allocate(n));
  expected.Real()[n / 2] = re[n / 2];  // the Nyquist bin is never capped
  expected.Imag()[n / 2] = im[n / 2];
  for (int64_t k = 0; k < 26; ++k) {
    const double magnitude = std::hypot(re[k], im[k]);
    const double scale = magnitude > 1e-4 ? 1e-4 / magnitude : 1.0;
    expected.Real()[k] = re[k] * scale;
    expected.Imag()[k] = im[k] * scale;
    if (k > 0) {
      expected.Real()[n - k] = re[n - k] * scale;
      expected.Imag()[n - k] = im[n - k] * scale;
    }
  }
  model.GetFft().Inverse(expected.Real(), expected.Imag());
  for (int64_t i = 0; i < n; ++i)
    ASSERT_NEAR(model.GetFrame().Real()[i], expected.Real()[i], 1e-12) << i;
}

// Every band bin with energy gets a cap below its magnitude (the most excited one a cap of 0), so
// a frame under every cap has its energy outside the band, where the cap is the profile itself.
TEST(NoiseReductionModel, FrameUnderTheCapOnlyGoesBackToTheTimeDomain) {
  NoiseReductionModel model;
  ASSERT_TRUE(model.Init(8000, 2));
  const int64_t n = model.GetFftSize();
  double* re = model.GetFrame().Real();
  double* im = model.GetFrame().Imag();
  for (int64_t k = 1; k < 26; ++k) {
    re[k] = re[n - k] = 0.01 * k;
    im[k] = 0.003 * k;
    im[n - k] = -im[k];
  }
  re[0] = 0.05;
  model.Update(100);
  double* profile = model.GetProfile(1);
  for (int64_t k = 0; k < n / 2; ++k)
    profile[k] = 1.5 * std::hypot(re[k], im[k]);  // above every bin outside the band
  std::vector<double> wantRe(re, re + n), wantIm(im, im + n);
  model.GetFft().Inverse(wantRe.data(), wantIm.data());
  model.Cap(1);
  for (int64_t i = 0; i < n; ++i) {
    ASSERT_EQ(re[i], wantRe[i]) << i;
    ASSERT_EQ(im[i], wantIm[i]) << i;
  }
}

// The limit of a band bin is its magnitude times (1 - its share of the largest excitation): never
// above the magnitude, 0 for the most excited bin, and closer to the magnitude as the percent
// rises.
TEST(NoiseReductionModel, LimitsRiseTowardsTheMagnitudesWithThePercent) {
  NoiseReductionModel model;
  ASSERT_TRUE(model.Init(8000, 1));
  double previous = -1.0;
  for (uint16_t percent : {25, 100, 400}) {
    LoadFrame(model, 3);
    model.Update(percent);
    const double* limit = model.GetLimits();
    const double* re = model.GetFrame().Real();
    const double* im = model.GetFrame().Imag();
    double share = 0.0;
    int zeros = 0;
    for (int64_t k = 26; k < 512; ++k) {
      const double magnitude = std::hypot(re[k], im[k]);
      ASSERT_GE(limit[k], 0.0) << k;
      ASSERT_LE(limit[k], magnitude * (1.0 + 1e-12)) << k;
      share += limit[k] / magnitude;
      zeros += limit[k] == 0.0;
    }
    EXPECT_GE(zeros, 1) << percent;
    EXPECT_GT(share, previous) << percent;
    previous = share;
  }
}

}  // namespace
