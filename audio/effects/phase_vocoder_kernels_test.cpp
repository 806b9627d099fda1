/*
 * Checks the kernels against plain scalar formulas written out from their definitions, on seeded
 * random arrays and a few hand-made spectra. Results that come from one multiplication, a copy or
 * a single rounding are compared exactly; results that go through sums or trigonometry get a
 * tolerance, and phases are compared round the circle. Some kernels overwrite their input, so the
 * tests keep the original arrays and work out the expected values from those.
 */
#include "audio/effects/phase_vocoder_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The generator starts from `seed` on each call, so a failure repeats on the next run, and giving
// each array its own seed keeps the arrays of a test unrelated.
std::vector<double> RandomValues(size_t n, double low, double high, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> v(n);
  for (double& x : v)
    x = value(random);
  return v;
}

// The angle difference a - b taken round the circle, in -pi..pi.
double AngleDifference(double a, double b) {
  // The remainder is taken to the nearest multiple of 2 pi: 3.1 against -3.1 gives 6.2 - 6.283 =
  // -0.083, so angles on either side of the wrap count as close.
  return std::remainder(a - b, kTwoPi);
}

TEST(PhaseVocoderKernels, LoadSwappedWindowedTakesOneChannelWithTheHalvesSwapped) {
  const int64_t n = 16;
  for (uint32_t channels : {1u, 3u}) {
    std::vector<float> samples(n * channels);
    // Steps of a quarter are exact in float and no two samples are equal, so a read from the wrong
    // frame or channel changes the result.
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<float>(i) * 0.25f - 3.0f;
    const std::vector<double> window = RandomValues(n, 0.0, 1.0, 1);
    const std::vector<double> ramp = RandomValues(n, 0.0, 1.0, 2);
    std::vector<double> re(n), im(n);
    // The last channel puts the final read on the last element: with 3 channels, 2 + 15 x 3 = 47
    // of 48 samples.
    const uint32_t channel = channels - 1;
    phase_vocoder::LoadSwappedWindowed(samples.data() + channel, channels, n, window.data(),
                                       ramp.data(), re.data(), im.data());
    for (int64_t i = 0; i < n; ++i) {
      // With n = 16, output 0 comes from frame 8 and output 8 from frame 0.
      const int64_t j = (i + n / 2) % n;
      const double sample = samples[j * channels + channel];
      // Equality is exact because each value is one double product of a float widened without
      // loss.
      EXPECT_EQ(re[i], sample * window[j]) << channels << " " << i;
      EXPECT_EQ(im[i], sample * ramp[j]) << channels << " " << i;
    }
  }
}

TEST(PhaseVocoderKernels, SplitRealSpectraAndHalfSpectrumMatchTheirDefinitions) {
  const int64_t n = 64;
  const std::vector<double> zr = RandomValues(n, -1.0, 1.0, 3);
  const std::vector<double> zi = RandomValues(n, -1.0, 1.0, 4);
  // The split writes its first result over its input, so it gets copies and the expected values
  // come from zr and zi.
  std::vector<double> re = zr, im = zi;
  std::vector<double> otherRe(n / 2), otherIm(n / 2), magnitude(n / 2), phase(n / 2);
  phase_vocoder::SplitRealSpectra(re.data(), im.data(), n, otherRe.data(), otherIm.data(),
                                  magnitude.data(), phase.data());
  for (int64_t k = 0; k < n / 2; ++k) {
    // Bin 0 is its own mirror: 64 % 64 = 0, while bin 1 pairs with 63. Without the modulo, bin 0
    // would read past the end.
    const int64_t m = (n - k) % n;
    // A_k = (Z_k + conj Z_(N-k)) / 2, B_k = (Z_k - conj Z_(N-k)) / 2i.
    const double ar = 0.5 * (zr[k] + zr[m]), ai = 0.5 * (zi[k] - zi[m]);
    EXPECT_NEAR(re[k], ar, 1e-15) << k;
    EXPECT_NEAR(im[k], ai, 1e-15) << k;
    // Dividing by 2i swaps the parts: the sum of the imaginary parts becomes B's real part, and
    // the negated difference of the real parts its imaginary part.
    EXPECT_NEAR(otherRe[k], 0.5 * (zi[k] + zi[m]), 1e-15) << k;
    EXPECT_NEAR(otherIm[k], -0.5 * (zr[k] - zr[m]), 1e-15) << k;
    EXPECT_NEAR(magnitude[k], std::hypot(ar, ai), 1e-15) << k;
    // At bin 0 the imaginary part is zero, so a negative real part may give pi or -pi; the
    // circular difference accepts both.
    EXPECT_NEAR(AngleDifference(phase[k], std::atan2(ai, ar)), 0.0, 1e-11) << k;
  }
  for (int64_t k = n / 2 + 1; k < n; ++k)
    EXPECT_EQ(re[k], zr[k]) << "mirror bins are only read";

  // The even and odd samples of a real signal with a given half spectrum, from the definition.
  const int64_t half = n / 2;
  std::vector<double> cosine(n), sine(n), outRe(half), outIm(half);
  for (int64_t k = 0; k < n; ++k) {
    cosine[k] = std::cos(kTwoPi * static_cast<double>(k) / static_cast<double>(n));
    sine[k] = std::sin(kTwoPi * static_cast<double>(k) / static_cast<double>(n));
  }
  // The random arrays now serve as an arbitrary half spectrum, of which bins 0..32 are used; bin 0
  // pairs with bin 32.
  phase_vocoder::HalfSpectrumOfRealSignal(zr.data(), zi.data(), half, cosine.data(), sine.data(),
                                          outRe.data(), outIm.data());
  for (int64_t k = 0; k < half; ++k) {
    // X_(k+N/2) is the conjugate of X_(N/2-k).
    const double br = zr[half - k], bi = -zi[half - k];
    const double dr = zr[k] - br, di = zi[k] - bi;
    const double oddRe = dr * cosine[k] - di * sine[k];
    const double oddIm = dr * sine[k] + di * cosine[k];
    // Multiplying O by i turns its imaginary part into a negative real one, hence minus oddIm here
    // and plus oddRe below.
    EXPECT_NEAR(outRe[k], zr[k] + br - oddIm, 1e-15) << k;
    EXPECT_NEAR(outIm[k], zi[k] + bi + oddRe, 1e-15) << k;
  }
  // The float form rounds the same values once.
  std::vector<float> singleRe(half), singleIm(half);
  phase_vocoder::HalfSpectrumOfRealSignal(zr.data(), zi.data(), half, cosine.data(), sine.data(),
                                          singleRe.data(), singleIm.data());
  for (int64_t k = 0; k < half; ++k) {
    // Exact equality holds only if the sums are done in double and rounded at the end; sums done
    // in float would differ in the last bits.
    EXPECT_EQ(singleRe[k], static_cast<float>(outRe[k])) << k;
    EXPECT_EQ(singleIm[k], static_cast<float>(outIm[k])) << k;
  }

  std::vector<double> signal(n);
  phase_vocoder::Interleave(singleRe.data(), singleIm.data(), half, signal.data());
  for (int64_t k = 0; k < half; ++k) {
    EXPECT_EQ(signal[2 * k], singleRe[k]) << k;
    EXPECT_EQ(signal[2 * k + 1], singleIm[k]) << k;
  }
}

TEST(PhaseVocoderKernels, FrequenciesAndResynthesisMatchTheLibrary) {
  const int64_t count = 301;  // not a multiple of any vector width
  const std::vector<double> phase = RandomValues(count, -3.2, 3.2, 5);
  const std::vector<double> previous = RandomValues(count, -3.2, 3.2, 6);
  const double binOmega = kTwoPi / 1024.0;
  for (double hop : {0.0, 96.0, 384.0}) {
    std::vector<double> frequency(count);
    // A hop of 0 has no reciprocal; with perHop 0 the phase term vanishes and the expected
    // frequency is omega itself.
    const double perHop = hop > 0.0 ? 1.0 / hop : 0.0;
    phase_vocoder::InstantaneousFrequencies(phase.data(), previous.data(), count, binOmega, hop,
                                            perHop, frequency.data());
    for (int64_t k = 0; k < count; ++k) {
      const double omega = binOmega * static_cast<double>(k);
      // With equal phases, k = 10 and hop 96, the expected advance is 0.9375 of a turn; wrapping
      // -0.9375 gives +0.0625 turn, and the result is 2 pi / 96, one whole turn per hop.
      const double want =
          std::remainder(phase[k] - previous[k] - omega * hop, kTwoPi) * perHop + omega;
      ASSERT_NEAR(frequency[k], want, 1e-12) << hop << " " << k;
    }
  }

  // Up to about 477 turns either way, so the reduction to the principal value is tested far from
  // zero.
  std::vector<double> angles = RandomValues(count, -3000.0, 3000.0, 7);
  const std::vector<double> magnitude = RandomValues(count, 0.0, 2.0, 8);
  const std::vector<double> original = angles;
  // No magnitude exceeds 2, so a 9 can only be an element that was not written.
  std::vector<double> re(count, 9.0), im(count, 9.0);
  phase_vocoder::PolarToRectangular(angles.data(), magnitude.data(), 1, count, re.data(),
                                    im.data());
  EXPECT_EQ(re[0], 9.0) << "bins before `begin` are left alone";
  EXPECT_EQ(angles[0], original[0]);
  for (int64_t k = 1; k < count; ++k) {
    ASSERT_LE(std::fabs(angles[k]), std::numbers::pi + 1e-12) << k;
    ASSERT_NEAR(AngleDifference(angles[k], original[k]), 0.0, 1e-12) << k;
    ASSERT_NEAR(re[k], magnitude[k] * std::cos(original[k]), 1e-12) << k;
    ASSERT_NEAR(im[k], magnitude[k] * std::sin(original[k]), 1e-12) << k;
  }
}

// Peak picking by its definition, with branches.
std::vector<int32_t> ReferencePeaks(const std::vector<double>& m, double floorRatio) {
  double loudest = 0.0;
  for (double v : m)
    loudest = std::max(loudest, v);
  std::vector<int32_t> peaks;
  for (size_t k = 2; k < m.size(); ++k) {
    const double before = m[k - 1] - m[k - 2];
    // The look back over a plateau is one step: 1, 2, 2, 1 has a peak at the second 2, but 3, 3,
    // 3, 1 has none. The k >= 3 test keeps m[k - 3] inside the array.
    const bool rising = before > 0.0 || (before == 0.0 && k >= 3 && m[k - 2] - m[k - 3] > 0.0);
    // The comparison is strict, so {0, 1, 0} has no peak even with a floor of 0.
    if (m[k] - m[k - 1] < 0.0 && rising && m[k] > loudest * floorRatio)
      peaks.push_back(static_cast<int32_t>(k - 1));
  }
  return peaks;
}

TEST(PhaseVocoderKernels, PickPeaksFindsTheDefinitionsPeaks) {
  std::vector<std::vector<double>> spectra = {
      // A plateau after a rise is a peak where it falls; one after a flat start is not.
      {0, 1, 2, 2, 1, 0, 3, 3, 3, 1},
      {1, 1, 0.5, 0.2, 0.2, 0.9, 0.1},
      {5, 4, 3, 2, 1},
      {0, 0, 0, 0},
      {0, 1, 0},
  };
  // Random spectra with quiet peaks under the floor, and quantised ones with many plateaus.
  for (uint64_t seed = 10; seed < 14; ++seed) {
    std::vector<double> m = RandomValues(513, 0.0, 1.0, seed);
    // Odd seeds take the fourth power, which sends 0.3 to 0.0081, under the 0.0106 floor when the
    // loudest bin is near 1; even seeds round to the whole numbers 0..4.
    for (double& v : m)
      v = seed % 2 ? v * v * v * v : std::round(v * 4.0);
    spectra.push_back(m);
  }
  for (double floorRatio : {0.0, 0.0106, 0.5}) {
    for (const std::vector<double>& m : spectra) {
      std::vector<int32_t> peaks(m.size());
      const int32_t count = phase_vocoder::PickPeaks(m.data(), static_cast<int64_t>(m.size()),
                                                     floorRatio, peaks.data());
      // The array had room for one peak per bin; only the returned count is meaningful, so the
      // rest is cut off before comparing.
      peaks.resize(static_cast<size_t>(count));
      EXPECT_EQ(peaks, ReferencePeaks(m, floorRatio)) << "size " << m.size() << " " << floorRatio;
    }
  }
}

}  // namespace
