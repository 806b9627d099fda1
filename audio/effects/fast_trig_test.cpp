#include "audio/effects/fast_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

TEST(FastTrig, AgreesWithTheLibrary) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> angle(-40.0, 40.0);
  std::uniform_real_distribution<double> value(-3.0, 3.0);
  for (int i = 0; i < 200000; ++i) {
    const double x = angle(random);
    double s, c;
    fast_trig::SinCos(x, &s, &c);
    ASSERT_NEAR(s, std::sin(x), 1e-14) << x;
    ASSERT_NEAR(c, std::cos(x), 1e-14) << x;
    const double a = value(random), b = value(random);
    ASSERT_NEAR(fast_trig::Atan2(a, b), std::atan2(a, b), 1e-11) << a << " " << b;
  }
  // Axes and the origin.
  const double axes[][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {-1, -1}, {1e-300, -1}};
  for (const auto& p : axes)
    EXPECT_NEAR(fast_trig::Atan2(p[0], p[1]), std::atan2(p[0], p[1]), 1e-15);
  EXPECT_EQ(fast_trig::Atan2(0.0, 0.0), 0.0);
}

TEST(FastTrig, LargeAnglesAndPrincipalValues) {
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> angle(-4000.0, 4000.0);
  for (int i = 0; i < 100000; ++i) {
    const double x = angle(random);
    double s, c;
    fast_trig::SinCos(x, &s, &c);
    ASSERT_NEAR(s, std::sin(x), 2e-13) << x;
    ASSERT_NEAR(c, std::cos(x), 2e-13) << x;
    const double principal = fast_trig::PrincipalAngle(x);
    ASSERT_LE(std::fabs(principal), std::numbers::pi + 1e-12) << x;
    ASSERT_NEAR(std::remainder(principal - x, 2.0 * std::numbers::pi), 0.0, 1e-12) << x;
  }
  // Whole-number rounding, halves to even, both signs.
  const double cases[][2] = {{0.4, 0.0},   {0.5, 0.0},   {1.5, 2.0},
                             {-1.5, -2.0}, {-2.5, -2.0}, {1e15 + 0.75, 1e15 + 1.0},
                             {-7.49, -7.0}};
  for (const auto& c : cases)
    EXPECT_EQ(fast_trig::RoundToWhole(c[0]), c[1]) << c[0];
}

}  // namespace
