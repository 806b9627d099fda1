/*
 * Checks the peaking filter in two ways: by evaluating its transfer function from the
 * coefficients, and by measuring tones and fake signals read through the stage. The last test
 * builds the stage through the equaliser band effect and looks at the status, the maximum
 * amplitude and the name.
 */
#include "audio/effects/peaking_eq_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "audio/effects/equalizer_band_effect.h"
#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

using spectrum_testing::ReadFrames;
using spectrum_testing::SteadyGainDb;

// |H(e^jw)| of the biquad in dB.
double ResponseDb(const PeakingEqCoefficients& c, double hz, double rateHz) {
  // z1 stands for a delay of one sample at the frequency hz, and its square for two.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rateHz);
  const std::complex<double> z2 = z1 * z1;
  return 20.0 *
         std::log10(std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2)));
}

TEST(PeakingEq, CookbookBandHasItsGainAtTheCentreAndNoneFarAway) {
  struct Case {
    int8_t gainDb;
    int32_t hz;
    double q;
    int32_t rate;
  };
  // Cuts and boosts, wide and narrow bands, at three sample rates.
  const Case cases[] = {
      {-3, 500, 5.0, 44100}, {-1, 8000, 5.0, 44100}, {6, 1000, 1.0, 22050}, {12, 250, 0.7, 8000}};
  for (const Case& c : cases) {
    const PeakingEqCoefficients k = MakePeakingEqCoefficients(c.gainDb, c.hz, c.q, c.rate);
    EXPECT_DOUBLE_EQ(k.a1, k.b1);
    EXPECT_NEAR(ResponseDb(k, c.hz, c.rate), c.gainDb, 1e-9) << c.hz;
    // At 0 Hz and at half the sample rate the alpha terms cancel, so numerator and denominator are
    // equal and the gain is exactly 1.
    EXPECT_NEAR(ResponseDb(k, 0.0, c.rate), 0.0, 1e-9) << c.hz;
    EXPECT_NEAR(ResponseDb(k, c.rate / 2.0, c.rate), 0.0, 1e-9) << c.hz;
    // The band edges (centre x 2^(+-1/2 bandwidth)) sit at half the gain in dB for the cookbook's
    // Q: check that the response falls from the centre on both sides.
    EXPECT_LT(std::fabs(ResponseDb(k, c.hz * 0.7, c.rate)), std::fabs(1.0 * c.gainDb));
    EXPECT_LT(std::fabs(ResponseDb(k, c.hz * 1.4, c.rate)), std::fabs(1.0 * c.gainDb));
  }
}

TEST(PeakingEq, StageFiltersEveryChannelWithItsOwnHistory) {
  auto stage = [](LSoundSource in) { return MakeSource<LPeakingEqSource>(in, -6, 1000, 2.0); };
  for (uint32_t channel : {0u, 1u}) {
    // The centre shows the full cut, while a tone a decade lower is left nearly alone.
    EXPECT_NEAR(SteadyGainDb(44100, 1000.0, stage, channel), -6.0, 0.05);
    EXPECT_NEAR(SteadyGainDb(44100, 100.0, stage, channel), 0.0, 0.05);
  }

  // Stereo output equals each channel filtered alone.
  LSoundSource stereo = stage(MakeSource<FakeSource>(44100, 2, 5000));
  const std::vector<float> both = ReadFrames(*stereo.Get(), 5000, 777);
  for (uint32_t channel : {0u, 1u}) {
    FakeSource* mono = new FakeSource(44100, 1, 5000);
    // The offset makes the mono source give the same values as that channel of the stereo source.
    mono->offset = channel / 4.0f;
    LSoundSource alone = stage(LSoundSource::Adopt(mono));
    const std::vector<float> one = ReadFrames(*alone.Get(), 5000, 777);
    // Exact equality is right here: both paths do the same float arithmetic, and any leak between
    // channels would show.
    for (int64_t i = 0; i < 5000; ++i)
      ASSERT_EQ(both[i * 2 + channel], one[i]) << "channel " << channel << " frame " << i;
  }
}

TEST(PeakingEq, EffectBuildsTheStage) {
  EqualizerBandEffect effect(-3, 500, 5.0);
  LSoundSource out;
  effect.CreateStream(out, MakeSource<FakeSource>(44100, 1, 100));
  EXPECT_EQ(out.GetStatus(), kSourceUsable);
  EXPECT_FLOAT_EQ(out.GetMaxAmplitude(), 1.0f);
  char name[kEffectTextSize];
  EXPECT_STREQ(effect.GetName(name), "Unnamed Effect");

  // The stage reports that its input is unusable and does not pass on the input's own status.
  FakeSource* failed = new FakeSource(44100, 1, 100);
  failed->SetStatus(kSourceCannotOpen);
  effect.CreateStream(out, LSoundSource::Adopt(failed));
  EXPECT_EQ(out.GetStatus(), kSourceInputUnusable);
}

}  // namespace
