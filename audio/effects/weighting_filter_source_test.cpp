#include "audio/effects/weighting_filter_source.h"

#include <gtest/gtest.h>

#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/fake_source.h"

namespace {

using spectrum_testing::SteadyGainDb;

// A second-order high-pass at 38 Hz and a shelf that lifts the top of the band towards +4 dB.
TEST(WeightingFilter, ResponseAtAFewFrequencies) {
  auto stage = [](LSoundSource in) { return MakeSource<LWeightingFilterSource>(in); };
  struct Case {
    int32_t rate;
    double hz;
    double db;
  };
  const Case cases[] = {{44100, 20.0, -11.53},
                        {44100, 38.135, -3.03},
                        {44100, 1000.0, 0.0},
                        {44100, 10000.0, 0.13},
                        {48000, 20000.0, 4.14},
                        {32000, 15000.0, 4.12},
                        // Below 24389 Hz the shelf has no room and only the high-pass remains.
                        {22050, 10000.0, 0.0},
                        {16000, 7000.0, 0.0},
                        {8000, 38.135, -3.03}};
  for (const Case& c : cases) {
    for (uint32_t channel : {0u, 1u})
      EXPECT_NEAR(SteadyGainDb(c.rate, c.hz, stage, channel), c.db, 0.1) << c.rate << " " << c.hz;
  }
}

TEST(WeightingFilter, NoCoefficientsWithoutARate) {
  WeightingFilter filter;
  EXPECT_FALSE(filter.Design(0));
  EXPECT_EQ(filter.Process(0.5f), 0.0f);
  EXPECT_TRUE(filter.Design(44100));
  EXPECT_NE(filter.highPass.b0, 0.0);

  FakeSource* failed = new FakeSource(44100, 1, 10);
  failed->SetStatus(kSourceBadFormat);
  LWeightingFilterSource stage(LSoundSource::Adopt(failed));
  EXPECT_EQ(stage.GetStatus(), kSourceInputUnusable);
}

}  // namespace
