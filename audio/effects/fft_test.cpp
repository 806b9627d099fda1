/*
 * Checks the transforms against a slow reference DFT, and the order choice, tables, windows and
 * frame helpers against values worked out by hand. Random inputs come from fixed seeds, so a
 * failure can be repeated. The transforms overwrite their arrays, so the random tests copy the
 * input first and compare the round trip with that copy.
 */
#include "audio/effects/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "audio/effects/fft_frame.h"
#include "audio/effects/fft_window.h"

namespace {

struct Spectrum {
  std::vector<double> re;
  std::vector<double> im;
};

// The DFT by its definition, summed in long double: X_k = 1/N sum x_j e^(-2 pi i jk/N).
Spectrum NaiveDft(const std::vector<double>& re, const std::vector<double>& im) {
  const size_t n = re.size();
  std::vector<long double> c(n), s(n);
  for (size_t i = 0; i < n; ++i) {
    const long double angle = 2.0L * std::numbers::pi_v<long double> * i / n;
    c[i] = std::cos(angle);
    s[i] = std::sin(angle);
  }
  Spectrum out{std::vector<double>(n), std::vector<double>(n)};
  for (size_t k = 0; k < n; ++k) {
    long double sr = 0.0L, si = 0.0L;
    for (size_t j = 0; j < n; ++j) {
      // The kernel repeats every n steps, so the product reduces to a table index: n = 8, j = 3, k
      // = 5 gives 15 mod 8 = 7.
      const size_t t = (j * k) % n;
      // This is (re + i im)(c - i s) multiplied out: the real part is re c + im s, the imaginary
      // part im c - re s.
      sr += re[j] * c[t] + im[j] * s[t];
      si += im[j] * c[t] - re[j] * s[t];
    }
    out.re[k] = static_cast<double>(sr / n);
    out.im[k] = static_cast<double>(si / n);
  }
  return out;
}

TEST(FftOrderForSize, SmallestOrderCoveringThreeQuarters) {
  struct Case {
    uint64_t m;
    uint32_t order;
  };
  // The pairs sit on either side of a power of two: 1365 - 341 = 1024 still fits order 10, while
  // 1366 - 341 = 1025 needs order 11. Sizes 0 and 2 show the floor of kFftMinOrder.
  const Case cases[] = {
      {0, 3},     {2, 3},     {10, 3},    {11, 4},    {800, 10},
      {1365, 10}, {1366, 11}, {1378, 11}, {2205, 11}, {8193, 13},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FftOrderForSize(c.m), c.order) << "m = " << c.m;
}

TEST(Fft, ImpulseGivesOneOverNEverywhereAndComesBack) {
  Fft fft;
  ASSERT_TRUE(fft.Create(10));
  const size_t n = fft.GetSize();
  std::vector<double> re(n, 0.0), im(n, 0.0);
  // An impulse at index 0 meets only the twiddle 1, so each bin is 1 times the 1/N scale.
  re[0] = 1.0;
  fft.Transform(re.data(), im.data());
  for (size_t k = 0; k < n; ++k) {
    EXPECT_DOUBLE_EQ(re[k], 1.0 / n) << k;
    EXPECT_DOUBLE_EQ(im[k], 0.0) << k;
  }
  fft.Inverse(re.data(), im.data());
  for (size_t k = 0; k < n; ++k) {
    EXPECT_NEAR(re[k], k == 0 ? 1.0 : 0.0, 1e-15) << k;
    EXPECT_NEAR(im[k], 0.0, 1e-15) << k;
  }
}

TEST(Fft, MatchesTheDefinitionOnRandomInput) {
  std::mt19937_64 random(1234);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  // Orders 0 to 2 lie below kFftMinOrder, which bounds FftOrderForSize but not Create. Even and
  // odd orders both matter, as odd ones take an extra radix-2 stage.
  for (uint32_t order : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u}) {
    Fft fft;
    ASSERT_TRUE(fft.Create(order));
    const size_t n = fft.GetSize();
    std::vector<double> re(n), im(n);
    for (size_t i = 0; i < n; ++i) {
      re[i] = value(random);
      im[i] = value(random);
    }
    const std::vector<double> inRe = re, inIm = im;
    const Spectrum want = NaiveDft(re, im);
    std::vector<double> unscaledRe = re, unscaledIm = im;
    fft.TransformUnscaled(unscaledRe.data(), unscaledIm.data());
    fft.Transform(re.data(), im.data());
    for (size_t k = 0; k < n; ++k) {
      // Multiplying by n also magnifies the rounding error, so the tolerance grows with n.
      ASSERT_NEAR(unscaledRe[k], re[k] * n, 1e-12 * n) << "N = " << n << " k = " << k;
      ASSERT_NEAR(unscaledIm[k], im[k] * n, 1e-12 * n) << "N = " << n << " k = " << k;
    }
    double power = 0.0, worst = 0.0;
    for (size_t k = 0; k < n; ++k) {
      power += want.re[k] * want.re[k] + want.im[k] * want.im[k];
      worst = std::max(worst, std::hypot(re[k] - want.re[k], im[k] - want.im[k]));
    }
    // The rms level of the reference bins makes the limit relative: `worst` is the largest complex
    // distance of a bin from its reference.
    const double rms = std::sqrt(power / n);
    EXPECT_LT(worst, 1e-12 * rms) << "N = " << n;

    fft.Inverse(re.data(), im.data());
    for (size_t i = 0; i < n; ++i) {
      ASSERT_NEAR(re[i], inRe[i], 1e-12) << "N = " << n << " i = " << i;
      ASSERT_NEAR(im[i], inIm[i], 1e-12) << "N = " << n << " i = " << i;
    }
  }
}

TEST(Fft, SinglePrecisionStaysWithinFloatErrorOfTheDouble) {
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (uint32_t order : {0u, 1u, 2u, 3u, 5u, 8u, 10u, 11u, 12u}) {
    Fft fft;
    FftSingle single;
    ASSERT_TRUE(fft.Create(order));
    ASSERT_TRUE(single.Create(order));
    const size_t n = fft.GetSize();
    std::vector<double> re(n), im(n);
    std::vector<float> re32(n), im32(n);
    for (size_t i = 0; i < n; ++i) {
      re32[i] = static_cast<float>(value(random));
      im32[i] = static_cast<float>(value(random));
      // The double input is copied from the already rounded float, so both transforms start from
      // equal values and the difference measured is that of the transforms alone.
      re[i] = re32[i];
      im[i] = im32[i];
    }
    const std::vector<float> inRe = re32, inIm = im32;
    fft.TransformUnscaled(re.data(), im.data());
    single.TransformUnscaled(re32.data(), im32.data());
    // Each stage adds about one rounding of float (6e-8) relative to the spectrum's level.
    double power = 0.0, worst = 0.0;
    for (size_t k = 0; k < n; ++k) {
      power += re[k] * re[k] + im[k] * im[k];
      worst = std::max(worst, std::hypot(re32[k] - re[k], im32[k] - im[k]));
    }
    EXPECT_LT(worst, 1e-6 * std::sqrt(power / n)) << "N = " << n;
    single.Inverse(re32.data(), im32.data());
    for (size_t i = 0; i < n; ++i) {
      // Neither direction is scaled here, so the round trip returns n times the input.
      ASSERT_NEAR(re32[i] / n, inRe[i], 1e-6) << "N = " << n << " i = " << i;
      ASSERT_NEAR(im32[i] / n, inIm[i], 1e-6) << "N = " << n << " i = " << i;
    }
  }
}

TEST(Fft, TablesAndRange) {
  Fft fft;
  ASSERT_TRUE(fft.Create(3));
  // Indices with their three bits reversed: 1 = 001 becomes 100 = 4, and 3 = 011 becomes 110 = 6.
  const uint64_t expected[] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(fft.BitReverseTable()[i], expected[i]);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(fft.CosineTable()) % 16, 0u);
  // Entry 2 of 8 is a quarter turn, sin(pi/2) = 1.
  EXPECT_DOUBLE_EQ(fft.SineTable()[2], 1.0);

  Fft tooLarge;
  EXPECT_FALSE(tooLarge.Create(kFftMaxOrder + 1));
  EXPECT_FALSE(tooLarge.IsCreated());
}

TEST(FftWindow, KnownValues) {
  LAlignedArray<double> w;
  ASSERT_TRUE(MakeFftWindow(FftWindowKind::kHann, 8, &w));
  EXPECT_DOUBLE_EQ(w[0], 0.0);
  EXPECT_DOUBLE_EQ(w[4], 1.0);
  EXPECT_NEAR(w[2], 0.5, 1e-15);
  ASSERT_TRUE(MakeFftWindow(FftWindowKind::kHamming, 8, &w));
  // The Hamming window does not reach zero at its edge: 0.54 - 0.46 = 0.08.
  EXPECT_NEAR(w[0], 0.08, 1e-15);
  EXPECT_NEAR(w[4], 1.0, 1e-15);
  // The sine form divides by size - 1, so nine points put the peak exactly on index 4 and a zero
  // at each end.
  ASSERT_TRUE(MakeFftWindow(FftWindowKind::kSine, 9, &w));
  EXPECT_NEAR(w[0], 0.0, 1e-15);
  EXPECT_NEAR(w[4], std::sin(std::numbers::pi / 2), 1e-15);
  EXPECT_NEAR(w[8], 0.0, 1e-15);
}

TEST(FftFrame, LoadsOneChannelWindowedAndCompletesSymmetry) {
  FftFrame frame;
  ASSERT_TRUE(frame.Allocate(8));
  ASSERT_TRUE(frame.IsAllocated());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.Real()) % 16, 0u);
  const float stereo[16] = {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60, 7, 70, 8, 80};
  const double window[8] = {1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5};
  // A stale imaginary value shows that LoadWindowed clears that part.
  frame.Imag()[3] = 9.0;
  // Channel 1 of 2 picks the tens: 10, 20, 30 and so on.
  frame.LoadWindowed(stereo, 8, window, 2, 1);
  for (int i = 0; i < 8; ++i) {
    EXPECT_DOUBLE_EQ(frame.Real()[i], 10.0 * (i + 1) * window[i]);
    EXPECT_DOUBLE_EQ(frame.Imag()[i], 0.0);
  }

  // Bins 0 to N/2 are the independent ones for a real signal; the upper three must come from
  // CompleteSymmetric.
  for (int k = 0; k <= 4; ++k) {
    frame.Real()[k] = k + 1;
    frame.Imag()[k] = -(k + 1) * 0.5;
  }
  frame.CompleteSymmetric(8);
  for (int k = 1; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(frame.Real()[8 - k], frame.Real()[k]);
    EXPECT_DOUBLE_EQ(frame.Imag()[8 - k], -frame.Imag()[k]);
  }
  EXPECT_DOUBLE_EQ(frame.Imag()[4], -2.5);  // the Nyquist bin stays as it was
}

}  // namespace
