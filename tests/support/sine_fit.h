#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace tarvel::test {

// The best-fitting a sin + b cos + c of `frequencyHz` to one channel of interleaved `samples` over
// the frames [firstFrame, endFrame) (endFrame -1: to the end): coef = {a, b, c}.
inline void FitSine(const std::vector<float>& samples,
                    uint32_t channels,
                    uint32_t channel,
                    double frequencyHz,
                    double rateHz,
                    int64_t firstFrame,
                    int64_t endFrame,
                    double* coef) {
  auto basis = [&](int64_t n, double* b) {
    const double w = 2.0 * std::numbers::pi * frequencyHz * static_cast<double>(n) / rateHz;
    b[0] = std::sin(w);
    b[1] = std::cos(w);
    b[2] = 1.0;
  };
  auto sample = [&](int64_t n) { return samples[static_cast<size_t>(n) * channels + channel]; };
  // Least squares for a sin + b cos + c: the 3x3 normal equations by Gaussian elimination.
  double s[3][3] = {}, r[3] = {};
  for (int64_t n = firstFrame; n < endFrame; ++n) {
    double b[3];
    basis(n, b);
    for (int i = 0; i < 3; ++i) {
      r[i] += b[i] * sample(n);
      for (int j = 0; j < 3; ++j)
        s[i][j] += b[i] * b[j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int k = i + 1; k < 3; ++k) {
      const double f = s[k][i] / s[i][i];
      for (int j = 0; j < 3; ++j)
        s[k][j] -= f * s[i][j];
      r[k] -= f * r[i];
    }
  }
  for (int i = 2; i >= 0; --i) {
    double v = r[i];
    for (int j = i + 1; j < 3; ++j)
      v -= s[i][j] * coef[j];
    coef[i] = v / s[i][i];
  }
}

// Signal-to-noise ratio in dB of one channel of interleaved `samples` against the sine of
// `frequencyHz` that fits it best (any amplitude and phase, plus an offset), over the frames
// [firstFrame, endFrame) (endFrame -1: to the end). The noise is everything the fit leaves over.
// Shared by the tests and the benchmarks that judge a conversion by a pure tone.
inline double SineFitSnrDb(const std::vector<float>& samples,
                           uint32_t channels,
                           uint32_t channel,
                           double frequencyHz,
                           double rateHz,
                           int64_t firstFrame = 0,
                           int64_t endFrame = -1) {
  if (endFrame < 0)
    endFrame = static_cast<int64_t>(samples.size() / channels);
  double coef[3];
  FitSine(samples, channels, channel, frequencyHz, rateHz, firstFrame, endFrame, coef);
  double signal = 0.0, noise = 0.0;
  for (int64_t n = firstFrame; n < endFrame; ++n) {
    const double w = 2.0 * std::numbers::pi * frequencyHz * static_cast<double>(n) / rateHz;
    const double fit = coef[0] * std::sin(w) + coef[1] * std::cos(w) + coef[2];
    const double x = samples[static_cast<size_t>(n) * channels + channel];
    signal += fit * fit;
    noise += (x - fit) * (x - fit);
  }
  return 10.0 * std::log10(signal / noise);
}

// The amplitude of that best-fitting sine over all of `samples` (one channel).
inline double SineFitAmplitude(const std::vector<float>& samples,
                               double frequencyHz,
                               double rateHz) {
  double coef[3];
  FitSine(samples, 1, 0, frequencyHz, rateHz, 0, static_cast<int64_t>(samples.size()), coef);
  return std::hypot(coef[0], coef[1]);
}

}  // namespace tarvel::test
