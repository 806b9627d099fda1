#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "audio/effects/fft.h"
#include "audio/effects/sine_source_for_testing.h"
#include "audio/stream/sound_source.h"
#include "tests/support/read_frames.h"

// Test helpers: reading a whole stretch of a source, and where a signal's energy lies in frequency.
namespace spectrum_testing {

using tarvel::test::ReadFrames;

// Magnitude spectrum of one channel averaged over Hann-windowed frames of 2^order points (half
// overlapping), from frame `first` to frame `end` of the interleaved samples.
inline std::vector<double> AverageSpectrum(const std::vector<float>& samples,
                                           uint32_t channels,
                                           uint32_t channel,
                                           uint32_t order,
                                           int64_t first,
                                           int64_t end) {
  Fft fft;
  if (!fft.Create(order))
    return {};
  const int64_t n = static_cast<int64_t>(fft.GetSize());
  std::vector<double> sum(n / 2, 0.0), re(n), im(n);
  for (int64_t start = first; start + n <= end; start += n / 2) {
    for (int64_t i = 0; i < n; ++i) {
      const double w = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / n));
      re[i] = samples[(start + i) * channels + channel] * w;
      im[i] = 0.0;
    }
    fft.Transform(re.data(), im.data());
    for (int64_t k = 0; k < n / 2; ++k)
      sum[k] += std::hypot(re[k], im[k]);
  }
  return sum;
}

inline int64_t LargestBin(const std::vector<double>& spectrum) {
  return std::max_element(spectrum.begin() + 1, spectrum.end()) - spectrum.begin();
}

// Largest difference between neighbouring samples of one channel, from frame `first` to `end`.
inline float LargestStep(const std::vector<float>& samples,
                         uint32_t channels,
                         uint32_t channel,
                         int64_t first,
                         int64_t end) {
  float largest = 0.0f;
  for (int64_t i = first + 1; i < end; ++i) {
    largest = std::max(largest, std::fabs(samples[i * channels + channel] -
                                          samples[(i - 1) * channels + channel]));
  }
  return largest;
}

// Gain in dB that a stage gives a steady sine of `hz` (amplitude 0.5) at `rateHz`: the RMS of the
// second half of two seconds of output against the input's. `makeStage` wraps the sine.
template <typename MakeStage>
double SteadyGainDb(int32_t rateHz, double hz, MakeStage makeStage, uint32_t channel = 0) {
  const int64_t frames = 2 * static_cast<int64_t>(rateHz);
  LSoundSource sine = MakeSource<SineSource>(rateHz, 2, hz, frames, 0.5f);
  LSoundSource stage = makeStage(sine);
  const std::vector<float> out = ReadFrames(*stage.Get(), frames);
  double power = 0.0;
  for (int64_t i = frames / 2; i < frames; ++i) {
    const double v = out[i * stage.GetChannels() + channel];
    power += v * v;
  }
  power /= static_cast<double>(frames / 2);
  return 10.0 * std::log10(power / 0.125);
}

}  // namespace spectrum_testing
