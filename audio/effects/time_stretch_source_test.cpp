#include "audio/effects/time_stretch_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

#include "audio/effects/sine_source_for_testing.h"
#include "audio/effects/speech_for_testing.h"
#include "audio/effects/tone_analysis_for_testing.h"
#include "audio/effects/voicing_measure_for_testing.h"
#include "tests/support/fake_memory_measures.h"
#include "tests/support/fake_source.h"

namespace {

using spectrum_testing::AverageSpectrum;
using spectrum_testing::LargestBin;
using spectrum_testing::LargestStep;
using spectrum_testing::ReadFrames;

// Largest difference allowed between the stretches with the single- and double-precision inverse
// transform, relative to the output's peak: a few roundings of float (6e-8 each) per frame.
constexpr float kSinglePrecisionTolerance = 1e-6f;

LSoundSource Stretch(LSoundSource input, double speed, uint8_t positionsInOutput) {
  return MakeSource<LTimeStretchSource>(input, positionsInOutput, speed);
}

TEST(TimeStretchSource, FrameSizeAndHopsFollowRateAndSpeed) {
  struct Case {
    int32_t rateHz;
    double speed;
    int64_t n;
    int64_t hs;
    int64_t ha;
  };
  const Case cases[] = {
      {22050, 1.0, 1024, 128, 128},
      {22050, 0.75, 1024, 128, 96},
      {22050, 1.5, 1024, 128, 192},
      {22050, 3.0, 1024, 128, 384},
      {22050, 0.0, 1024, 128, 0},
      {22050, -2.0, 1024, 128, 256},
      {44100, 1.0, 2048, 256, 256},
      {8000, 1.0, 256, 32, 32},
      {11025, 1.3, 512, 64, 83},
      {22050, 1.00390625, 1024, 128, 129},  // 128.5 rounds away from zero
  };
  for (const Case& c : cases) {
    FakeSource* fake = new FakeSource(c.rateHz, 1, 1000);
    LTimeStretchSource stage(LSoundSource::Adopt(fake), 0, c.speed);
    EXPECT_EQ(stage.GetFftSize(), c.n) << c.rateHz;
    EXPECT_EQ(stage.GetSynthesisHop(), c.hs) << c.rateHz;
    EXPECT_EQ(stage.GetAnalysisHop(), c.ha) << c.rateHz << " x" << c.speed;
    EXPECT_EQ(stage.GetStatus(), kSourceUsable);
    EXPECT_FLOAT_EQ(stage.GetMaxAmplitude(), 2.0f);
  }
}

TEST(TimeStretchSource, FailedInputGivesStatus2AndSilence) {
  FakeSource* fake = new FakeSource(22050, 1, 100000);
  fake->SetStatus(kSourceCannotOpen);
  LSoundSource stage = Stretch(LSoundSource::Adopt(fake), 1.5, 0);
  EXPECT_EQ(stage.GetStatus(), kSourceInputUnusable);

  LSoundSource overSilence = Stretch(LSoundSource(), 1.0, 0);
  EXPECT_EQ(overSilence.GetStatus(), kSourceInputUnusable);
  std::vector<float> out = ReadFrames(*overSilence.Get(), 5000);
  for (float v : out)
    ASSERT_EQ(v, 0.0f);
}

TEST(TimeStretchSource, RingRefusedGivesStatus9AndSilence) {
  // Five seconds of 8 channels at 48000 Hz (7.7 MB) is more than half of the 4 MB left.
  FakeMemoryMeasures lowMemory(4000000);
  FakeSource* fake = new FakeSource(48000, 8, 100000);
  LSoundSource stage = Stretch(LSoundSource::Adopt(fake), 1.0, 0);
  EXPECT_EQ(stage.GetStatus(), kSourceNoBuffer);
  float out[8 * 4];
  std::fill(std::begin(out), std::end(out), 1.0f);
  stage->Read(out, 4);
  for (float v : out)
    ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(fake->position, 0);
}

// Channel 1 of the fake source is never zero, so zero padding and input frames can be told apart.
TEST(TimeStretchSource, SeekCentresTheFirstWindowOnTheTarget) {
  struct Case {
    int64_t target;
    int64_t zeros;       // leading zero frames in the window
    int64_t firstFrame;  // input frame after them
  };
  const Case cases[] = {{100, 412, 0}, {0, 512, 0}, {640, 0, 128}, {5000, 0, 4488}};
  for (const Case& c : cases) {
    FakeSource* fake = new FakeSource(22050, 2, 100000);
    LTimeStretchSource stage(LSoundSource::Adopt(fake), 0, 1.0);
    stage.Seek(c.target);
    const float* window = stage.RestartAndGetWindowForTesting();
    ASSERT_NE(window, nullptr);
    for (int64_t i = 0; i < 1024; ++i) {
      const bool zero = i < c.zeros;
      const int64_t frame = c.firstFrame + i - c.zeros;
      ASSERT_FLOAT_EQ(window[i * 2 + 1], zero ? 0.0f : FakeSource::Value(frame, 1))
          << "target " << c.target << " window frame " << i;
      ASSERT_FLOAT_EQ(window[i * 2], zero ? 0.0f : FakeSource::Value(frame, 0));
    }
    // The input stands at the end of the fourth window after it (the frames that complete the
    // first output hop); the stage reports the target.
    EXPECT_EQ(fake->position, c.target + 512 + 4 * 128);
    EXPECT_EQ(stage.GetPosition(), c.target);
  }
}

TEST(TimeStretchSource, PositionsInInputFramesAtNormalSpeed) {
  FakeSource* fake = new FakeSource(22050, 1, 100000);
  LSoundSource stage = Stretch(LSoundSource::Adopt(fake), 1.0, 0);
  EXPECT_EQ(stage->GetLength(), 100000);
  EXPECT_EQ(stage->GetPosition(), 0);
  std::vector<float> out = ReadFrames(*stage.Get(), 10000, 1000);
  // The input stands N/2 frames past the latest window's centre, which is four hops ahead.
  EXPECT_EQ(stage->GetPosition(), fake->position - 512 - 4 * 128);
  EXPECT_NEAR(static_cast<double>(stage->GetPosition()), 10000.0, 128.0);
  stage->Seek(50000);
  EXPECT_EQ(stage->GetPosition(), 50000);
  out = ReadFrames(*stage.Get(), 1000);
  EXPECT_EQ(stage->GetPosition(), fake->position - 512 - 4 * 128);
  EXPECT_EQ(stage->GetLength(), 100000);
}

TEST(TimeStretchSource, NormalSpeedPassesTheInputThrough) {
  LSoundSource sine = MakeSource<SineSource>(22050, 1, 441.0, 44100, 0.5f);
  LSoundSource stage = Stretch(sine, 1.0, 0);
  std::vector<float> out = ReadFrames(*stage.Get(), 40000);
  // The first output frame is input frame Hs: compare against the input from there.
  SineSource reference(22050, 1, 441.0, 44100, 0.5f);
  double error = 0.0, power = 0.0, gainSum = 0.0;
  for (int64_t i = 2000; i < 38000; ++i) {
    const double want = reference.Value(i + 128, 0);
    gainSum += out[i] * want;
    power += want * want;
  }
  const double gain = gainSum / power;
  for (int64_t i = 2000; i < 38000; ++i) {
    const double diff = out[i] - gain * reference.Value(i + 128, 0);
    error += diff * diff;
  }
  EXPECT_NEAR(gain, 1.0, 0.1);
  EXPECT_LT(10.0 * std::log10(error / power), -60.0);
}

TEST(TimeStretchSource, QueryConvertsQueuedOutputFramesAtTheSpeed) {
  FakeSource* fake = new FakeSource(22050, 1, 100000);
  fake->queryFactor = 1;
  LSoundSource stage = Stretch(LSoundSource::Adopt(fake), 2.0, 0);
  int64_t frames = 1000;
  EXPECT_EQ(stage->Query(kQueryInputFrames, &frames), 1);
  EXPECT_EQ(frames, 2000);
  fake->queryFactor = 3;
  frames = 1000;
  EXPECT_EQ(stage->Query(kQueryInputFrames, &frames), 1);
  EXPECT_EQ(frames, 6000);  // the input's own conversion follows
  EXPECT_EQ(stage->Query(5, &frames), 0);

  LSoundSource inOutput = Stretch(MakeSource<FakeSource>(22050, 1, 100), 2.0, 1);
  frames = 1000;
  EXPECT_EQ(inOutput->Query(kQueryInputFrames, &frames), 0);
  EXPECT_EQ(frames, 1000);
}

TEST(TimeStretchSource, GrowingInputReportsItsOwnPosition) {
  FakeSource* fake = new FakeSource(22050, 1, 100000);
  fake->growing = true;
  LSoundSource stage = Stretch(LSoundSource::Adopt(fake), 1.5, 1);
  ReadFrames(*stage.Get(), 3000);
  EXPECT_EQ(stage->GetPosition(), fake->position);
  EXPECT_EQ(stage->GetLength(), 100000 - 1024);
  EXPECT_TRUE(stage->IsGrowing());
  stage->Sleep(150);
  EXPECT_EQ(fake->sleptMs, 150u);
}

// A tone burst at the end of the input: with positions in output frames, the output is
// trunc(length / speed) frames long and the burst arrives at its end, for any speed.
TEST(TimeStretchSource, OutputLengthInOutputFramesCoversTheInput) {
  const int32_t rate = 22050;
  const int64_t length = 3 * rate + 77;
  const int64_t burst = rate / 2;
  for (double speed : {0.5, 0.7, 0.75, 1.0, 1.3, 1.5, 2.0, 3.0, 4.5, 8.0}) {
    // Silence, then the burst in the input's last half second.
    class Burst : public SineSource {
     public:
      Burst(int64_t length, int64_t burst)
          : SineSource(22050, 1, 700.0, length), start_(length - burst) {}
      void Read(float* out, int64_t frames) override {
        const int64_t first = GetPosition();
        SineSource::Read(out, frames);
        for (int64_t i = 0; i < frames; ++i) {
          if (first + i < start_)
            out[i] = 0.0f;
        }
      }

     private:
      int64_t start_;
    };
    LSoundSource stage = Stretch(MakeSource<Burst>(length, burst), speed, 1);
    const int64_t expected = static_cast<int64_t>(static_cast<double>(length) / speed);
    ASSERT_EQ(stage->GetLength(), expected) << speed;
    std::vector<float> out = ReadFrames(*stage.Get(), expected);
    EXPECT_NEAR(static_cast<double>(stage->GetPosition()), static_cast<double>(expected), 2.0)
        << speed;
    // Loud in the last stretch that the burst covers, silent well before it.
    const int64_t burstOut = static_cast<int64_t>(burst / speed);
    const int64_t tail = std::min<int64_t>(burstOut / 2, 2000);
    double loud = 0.0, quiet = 0.0;
    for (int64_t i = expected - tail - 300; i < expected - 300; ++i)
      loud = std::max(loud, static_cast<double>(std::fabs(out[i])));
    for (int64_t i = 0; i < expected - burstOut - 1200; ++i)
      quiet = std::max(quiet, static_cast<double>(std::fabs(out[i])));
    EXPECT_GT(loud, 0.3) << "speed " << speed;
    EXPECT_LT(quiet, 1e-3) << "speed " << speed;
  }
}

TEST(TimeStretchSource, OutputPositionsAndSeekInOutputFrames) {
  FakeSource* fake = new FakeSource(22050, 1, 200000);
  LSoundSource stage = Stretch(LSoundSource::Adopt(fake), 1.5, 1);
  EXPECT_EQ(stage->GetLength(), 133333);
  ReadFrames(*stage.Get(), 30000, 700);
  EXPECT_NEAR(static_cast<double>(stage->GetPosition()), 30000.0, 2.0);
  stage->Seek(20000);
  EXPECT_EQ(fake->position, 30000);  // 20000 output frames stand for 30000 input frames
  EXPECT_EQ(stage->GetPosition(), 20000);
  ReadFrames(*stage.Get(), 3000);
  EXPECT_NEAR(static_cast<double>(stage->GetPosition()), 23000.0, 2.0);

  LSoundSource stopped = Stretch(MakeSource<FakeSource>(22050, 1, 5000), 0.0, 1);
  EXPECT_EQ(stopped->GetLength(), 0);
  EXPECT_EQ(stopped->GetPosition(), 0);
}

// Tones keep their pitch at every speed, level steady and no clicks, in every channel.
TEST(TimeStretchSource, TonesKeepTheirPitchWithoutClicks) {
  const int32_t rate = 22050;
  const uint32_t order = 12;  // 4096-point analysis: bins of 5.4 Hz
  for (double hz : {150.0, 440.0, 1234.5}) {
    for (double speed : {0.5, 0.75, 1.5, 3.0}) {
      LSoundSource sine = MakeSource<SineSource>(rate, 2, hz, 4 * rate, 0.5f);
      LSoundSource stage = Stretch(sine, speed, 1);
      const int64_t frames = stage->GetLength();
      std::vector<float> out = ReadFrames(*stage.Get(), frames, 735);
      const int64_t first = 2048, end = frames - 2048;
      SineSource reference(rate, 2, hz, 4 * rate, 0.5f);
      const std::vector<float> original = ReadFrames(reference, 4 * rate);
      for (uint32_t c = 0; c < 2; ++c) {
        const std::vector<double> in =
            AverageSpectrum(original, 2, c, order, first, 4 * rate - 2048);
        const std::vector<double> spectrum = AverageSpectrum(out, 2, c, order, first, end);
        EXPECT_NEAR(LargestBin(spectrum), LargestBin(in), 1)
            << hz << " Hz at x" << speed << " channel " << c;
        // A sine of amplitude A moves at most A x 2 sin(pi f / rate) per sample; the stage's
        // gain (at most 1.25 here) and a small margin allowed.
        const double slope = 0.5 * 2.0 * std::sin(std::numbers::pi * hz / rate);
        EXPECT_LT(LargestStep(out, 2, c, first, end), 1.3 * slope)
            << hz << " Hz at x" << speed << " channel " << c;
      }
    }
  }
}

// Speech at 3x stays voiced: the stretched sentence keeps at least 70% of the input's clearly
// periodic 20 ms frames per second (a two-frame crossfade of the resynthesised frames kept about
// 45%), its median fundamental within 1% of the input's, and it gains no clicks.
TEST(TimeStretchSource, SpeechAtThreeTimesStaysVoiced) {
  const std::vector<float> speech = speech_testing::Speak(
      "The patient is a fifty two year old woman who was seen in the clinic today for a follow up "
      "of her blood pressure. She reports that she has been taking her medication as prescribed.");
  ASSERT_GT(speech.size(), 22050u * 4) << "espeak-ng did not speak";
  const voicing_measure::Voicing before = voicing_measure::MeasureVoicing(speech, 22050);
  ASSERT_GT(before.PeriodicPerSecond(), 15.0);
  for (uint8_t positionsInOutput : {0, 1}) {
    LSoundSource stage =
        Stretch(MakeSource<speech_testing::SpeechSource>(speech), 3.0, positionsInOutput);
    const std::vector<float> out = ReadFrames(*stage.Get(), speech.size() / 3, 735);
    const voicing_measure::Voicing after = voicing_measure::MeasureVoicing(out, 22050);
    EXPECT_GT(after.PeriodicPerSecond(), 0.7 * before.PeriodicPerSecond())
        << after.PeriodicPerSecond() << " against " << before.PeriodicPerSecond();
    EXPECT_NEAR(after.medianHz, before.medianHz, 0.01 * before.medianHz);
    EXPECT_LE(voicing_measure::CountClicks(out, 22050),
              voicing_measure::CountClicks(speech, 22050));
  }
}

// The resynthesis transform runs in single precision: speech stretched that way stays within
// float's rounding of the same stretch with it in double precision, sample by sample, at every
// speed.
TEST(TimeStretchSource, SinglePrecisionTransformsStayCloseToDouble) {
  const std::vector<float> speech = speech_testing::Speak(
      "Please copy this letter to her general practitioner and to the cardiology department.");
  ASSERT_GT(speech.size(), 22050u * 2) << "espeak-ng did not speak";
  for (double speed : {0.75, 1.5, 3.0}) {
    LTimeStretchSource single(MakeSource<speech_testing::SpeechSource>(speech), 1, speed);
    LTimeStretchSource twice(MakeSource<speech_testing::SpeechSource>(speech), 1, speed);
    ASSERT_TRUE(twice.UseDoublePrecisionInverseForTesting());
    const int64_t frames = single.GetLength();
    const std::vector<float> a = ReadFrames(single, frames, 735);
    const std::vector<float> b = ReadFrames(twice, frames, 735);
    float peak = 0.0f, worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) {
      peak = std::max(peak, std::fabs(b[i]));
      worst = std::max(worst, std::fabs(a[i] - b[i]));
    }
    ASSERT_GT(peak, 0.1f) << "x" << speed;
    EXPECT_LT(worst, kSinglePrecisionTolerance * peak) << "x" << speed;
  }
}

}  // namespace
