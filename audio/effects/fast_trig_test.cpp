#include "audio/effects/fast_trig.h"

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
