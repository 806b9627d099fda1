#include "audio/effects/noise_reduction_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kModelRateHz = 8000;
constexpr double kToneHz = 1000.0;

// Loads `samples` into the model's frame, Hamming-windowed and transformed as the calling process
// does it.
void LoadSamples(NoiseReductionModel& model, const std::vector<float>& samples) {
  model.GetFrame().LoadWindowed(samples.data(), uint64_t(samples.size()), model.GetWindow(), 1, 0);
  model.GetFft().Transform(model.GetFrame().Real(), model.GetFrame().Imag());
}

// A frame of white noise of RMS `noiseRms`, with a tone of amplitude `toneAmplitude` at kToneHz.
std::vector<float> NoisyTone(const NoiseReductionModel& model,
                             double noiseRms,
                             double toneAmplitude,
                             uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, noiseRms);
  std::vector<float> samples(size_t(model.GetFftSize()));
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = float(noise(random) + toneAmplitude * std::sin(2.0 * std::numbers::pi * kToneHz *
                                                                double(i) / kModelRateHz));
  }
  return samples;
}

// Fills the profile of channel 0 as the analysis pass does: each bin's 25th percentile magnitude
// over many frames of the noise alone.
void LearnNoise(NoiseReductionModel& model, double noiseRms) {
  const int64_t half = model.GetFftSize() / 2;
  std::vector<std::vector<double>> magnitudes{size_t(half)};
  for (uint32_t seed = 100; seed < 180; ++seed) {
    LoadSamples(model, NoisyTone(model, noiseRms, 0.0, seed));
    for (int64_t k = 0; k < half; ++k)
      magnitudes[k].push_back(std::hypot(model.GetFrame().Real()[k], model.GetFrame().Imag()[k]));
  }
  for (int64_t k = 0; k < half; ++k) {
    std::sort(magnitudes[k].begin(), magnitudes[k].end());
    model.GetProfile(0)[k] = magnitudes[k][magnitudes[k].size() / 4];
  }
}

double Rms(const double* values, int64_t count) {
  double sum = 0.0;
  for (int64_t i = 0; i < count; ++i)
    sum += values[i] * values[i];
  return std::sqrt(sum / double(count));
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
    ASSERT_EQ(model.GetGains()[k], 1.0);
  // Spreading is 1 on the diagonal and falls off.
  EXPECT_DOUBLE_EQ(model.GetSpreading()[100 * 512 + 100], 1.0);
  EXPECT_LT(model.GetSpreading()[100 * 512 + 140], 0.5);

  NoiseReductionModel wide;
  ASSERT_TRUE(wide.Init(22050, 1));
  EXPECT_EQ(wide.GetFftSize(), 2048);
  EXPECT_EQ(wide.GetBandHigh(), 372);
  EXPECT_EQ(wide.GetBandLow(), 19);
  EXPECT_FALSE(NoiseReductionModel().Init(0, 1));
}

// A frame is returned by Cap as it came (apart from the inverse transform) when there is nothing to
// lower: at strength 0, where the profile is empty (a recording whose pauses are silent), and where
// every bin stands far above the profile.
TEST(NoiseReductionModel, AFrameWithNothingToLowerOnlyGoesBackToTheTimeDomain) {
  const struct {
    const char* name;
    uint16_t percent;
    double profile;
  } cases[] = {
      {"strength 0", 0, 0.05},
      {"empty profile", 100, 0.0},
      {"far above the profile", 100, 1e-9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoiseReductionModel model;
    ASSERT_TRUE(model.Init(kModelRateHz, 1));
    const int64_t n = model.GetFftSize();
    std::fill(model.GetProfile(0), model.GetProfile(0) + n / 2, c.profile);
    LoadSamples(model, NoisyTone(model, 0.01, 0.2, 1));
    double* re = model.GetFrame().Real();
    double* im = model.GetFrame().Imag();
    std::vector<double> wantRe(re, re + n), wantIm(im, im + n);
    model.GetFft().Inverse(wantRe.data(), wantIm.data());
    model.Update(c.percent);
    model.Cap(0);
    for (int64_t i = 0; i < n; ++i) {
      ASSERT_EQ(re[i], wantRe[i]) << i;
      ASSERT_EQ(im[i], wantIm[i]) << i;
    }
  }
}

// Noise at the level the profile learnt is lowered by the strength's share of the full reduction
// in every bin, inside the speech band and outside it.
TEST(NoiseReductionModel, NoiseAtItsLearntLevelIsLoweredByTheStrength) {
  for (const uint16_t percent : {25, 50, 100}) {
    SCOPED_TRACE(percent);
    NoiseReductionModel model;
    ASSERT_TRUE(model.Init(kModelRateHz, 1));
    LearnNoise(model, 0.01);
    const std::vector<float> noise = NoisyTone(model, 0.01, 0.0, 7);
    LoadSamples(model, noise);
    const int64_t n = model.GetFftSize();
    std::vector<double> input(noise.begin(), noise.end());
    for (int64_t i = 0; i < n; ++i)
      input[i] *= model.GetWindow()[i];
    model.Update(percent);
    model.Cap(0);
    const double full = std::pow(10.0, -NoiseReductionModel::kFullReductionDb * percent / 2000.0);
    int lowered = 0;
    for (int64_t k = 1; k < n / 2; ++k)
      lowered += std::fabs(model.GetGains()[k] - full) < 1e-9;
    EXPECT_GT(lowered, 0.9 * double(n / 2)) << "bins lowered fully";
    // The forward transform is scaled by 1/N, the inverse is not: the frame comes back at its size.
    const double changeDb =
        20.0 * std::log10(Rms(model.GetFrame().Real(), n) / Rms(input.data(), n));
    EXPECT_LT(changeDb, -0.8 * NoiseReductionModel::kFullReductionDb * percent / 100.0);
  }
}

// A tone 20 dB above the noise keeps its bins whole while the noise far from it is lowered: the
// frame keeps the tone's energy.
TEST(NoiseReductionModel, AToneAboveTheNoiseIsKept) {
  NoiseReductionModel model;
  ASSERT_TRUE(model.Init(kModelRateHz, 1));
  LearnNoise(model, 0.01);
  const int64_t n = model.GetFftSize();
  const int64_t toneBin = int64_t(kToneHz * double(n) / kModelRateHz);
  LoadSamples(model, NoisyTone(model, 0.01, 0.1 * std::sqrt(2.0), 9));
  const double toneBefore =
      std::hypot(model.GetFrame().Real()[toneBin], model.GetFrame().Imag()[toneBin]);
  model.Update(100);
  model.Cap(0);
  for (int64_t k = toneBin - 2; k <= toneBin + 2; ++k)
    EXPECT_DOUBLE_EQ(model.GetGains()[k], 1.0) << k;
  EXPECT_LT(model.GetGains()[toneBin + 120], 0.1);
  EXPECT_LT(model.GetGains()[toneBin - 80], 0.1);
  // Back in the time domain the tone's bin holds what it held.
  std::vector<double> re(model.GetFrame().Real(), model.GetFrame().Real() + n);
  std::vector<double> im(n, 0.0);
  model.GetFft().Transform(re.data(), im.data());
  EXPECT_NEAR(std::hypot(re[toneBin], im[toneBin]), toneBefore, 1e-9 * toneBefore);
}

}  // namespace
