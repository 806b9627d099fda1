/*
 * Checks the variable-speed chain from outside, by its lengths and its samples. One test compares
 * each chain with stages wrapped by hand around an identical fake source, one passes the same
 * handle as input and output, and one runs synthesized speech through the chain and compares the
 * strongest low-frequency bin before and after.
 */
#include "audio/effects/variable_speed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/effects/fast_speed_source.h"
#include "audio/effects/reverse_source.h"
#include "audio/effects/speech_for_testing.h"
#include "audio/effects/time_stretch_source.h"
#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_source.h"
#include "tests/support/temp_home.h"

namespace {

using spectrum_testing::AverageSpectrum;
using spectrum_testing::LargestBin;
using spectrum_testing::ReadFrames;
using speech_testing::Speak;
using speech_testing::SpeechSource;

LSoundSource Fake(int64_t length = 200000) {
  return MakeSource<FakeSource>(22050, 2, length);
}

// Reads from frame 3000 rather than 0, so two chains match only if they also agree after a seek.
std::vector<float> ReadSome(LSoundSource source) {
  source->Seek(3000);
  return ReadFrames(*source.Get(), 6000, 1000);
}

// The chain is told apart by what it plays: the same as the stage built by hand.
TEST(VariableSpeed, PicksTheStageBySpeed) {
  struct Case {
    double speed;
    uint8_t positionsInOutput;
  };
  const Case cases[] = {{8.0, 0}, {8.0, 1},  {1.0, 0},  {0.5, 1},  {9.0, 0},
                        {9.0, 1}, {-1.5, 0}, {-8.0, 1}, {-9.0, 0}, {-12.0, 1}};
  for (const Case& c : cases) {
    LSoundSource chain;
    CreateVariableSpeedSource(chain, LSpeedRequest{c.speed, c.positionsInOutput}, Fake());
    LSoundSource input = Fake();
    if (c.speed < 0)
      input = MakeSource<LReverseSource>(input);
    const double speed = std::fabs(c.speed);
    // The 8.0 is written out instead of using kMaxTimeStretchSpeed, so moving that limit past a
    // tested speed makes the two sides use different stages.
    LSoundSource byHand = speed > 8.0
                              ? MakeSource<LFastSpeedSource>(input, speed, 0, c.positionsInOutput)
                              : MakeSource<LTimeStretchSource>(input, c.positionsInOutput, speed);
    EXPECT_EQ(chain->GetLength(), byHand->GetLength()) << c.speed;
    EXPECT_EQ(ReadSome(chain), ReadSome(byHand)) << c.speed;
  }
}

TEST(VariableSpeed, OutputMayReplaceItsInput) {
  LSoundSource io = Fake(22050);
  // The by-value parameter holds the source while io is overwritten; 22050 frames at speed 2.0 are
  // 11025 output frames.
  CreateVariableSpeedSource(io, LSpeedRequest{2.0, 1}, io);
  EXPECT_EQ(io->GetLength(), 11025);
  EXPECT_EQ(io.GetStatus(), kSourceUsable);
}

// The voice's fundamental: the strongest bin from 60 to 300 Hz of the average spectrum (2048-point
// frames, bins of 10.8 Hz).
int64_t Fundamental(const std::vector<float>& samples) {
  std::vector<double> spectrum =
      AverageSpectrum(samples, 1, 0, 11, 0, static_cast<int64_t>(samples.size()));
  // Integer division gives bins 5 and 27 (5.57 and 27.86 cut down); the + 1 below keeps bin 27 in
  // the search, as the end iterator is exclusive.
  const int64_t low = 60 * 2048 / 22050, high = 300 * 2048 / 22050;
  return std::max_element(spectrum.begin() + low, spectrum.begin() + high + 1) - spectrum.begin();
}

TEST(VariableSpeed, SpeechKeepsItsPitchAndDuration) {
  const std::vector<float> speech = Speak(
      "The patient was seen in the clinic today for a follow up of her blood pressure, which "
      "has been well controlled on the current dose. She reports no chest pain.");
  ASSERT_GT(speech.size(), 22050u * 4) << "espeak-ng did not speak";
  const int64_t length = static_cast<int64_t>(speech.size());
  const int64_t before = Fundamental(speech);
  for (double speed : {0.75, 1.5, 3.0}) {
    LSoundSource chain;
    CreateVariableSpeedSource(chain, LSpeedRequest{speed, 1}, MakeSource<SpeechSource>(speech));
    const int64_t frames = chain->GetLength();
    EXPECT_EQ(frames, static_cast<int64_t>(length / speed));
    // One bin of slack: plain resampling at 1.5 would carry a voice in bin 10 to bin 15 and fail.
    EXPECT_NEAR(Fundamental(ReadFrames(*chain.Get(), frames, 735)), before, 1) << "x" << speed;
  }
}

}  // namespace
