#include "audio/effects/variable_speed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/effects/fast_speed_source.h"
#include "audio/effects/reverse_source.h"
#include "audio/effects/time_stretch_source.h"
#include "audio/effects/tone_analysis_for_testing.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_source.h"
#include "tests/support/temp_home.h"

namespace {

using spectrum_testing::AverageSpectrum;
using spectrum_testing::LargestBin;
using spectrum_testing::ReadFrames;

LSoundSource Fake(int64_t length = 200000) {
  return MakeSource<FakeSource>(22050, 2, length);
}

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
    LSoundSource byHand = speed > 8.0
                              ? MakeSource<LFastSpeedSource>(input, speed, 0, c.positionsInOutput)
                              : MakeSource<LTimeStretchSource>(input, c.positionsInOutput, speed);
    EXPECT_EQ(chain->GetLength(), byHand->GetLength()) << c.speed;
    EXPECT_EQ(ReadSome(chain), ReadSome(byHand)) << c.speed;
  }
}

TEST(VariableSpeed, OutputMayReplaceItsInput) {
  LSoundSource io = Fake(22050);
  CreateVariableSpeedSource(io, LSpeedRequest{2.0, 1}, io);
  EXPECT_EQ(io->GetLength(), 11025);
  EXPECT_EQ(io.GetStatus(), kSourceUsable);
}

// Speech made at test time with espeak-ng (22050 Hz, 16-bit mono WAV).
class SpeechSource : public LSoundSourceBase {
 public:
  SpeechSource(std::vector<float> samples)
      : LSoundSourceBase(22050, 1, 1.0f), samples_(std::move(samples)) {}
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i, ++position_)
      out[i] = position_ >= 0 && position_ < GetLength() ? samples_[position_] : 0.0f;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return static_cast<int64_t>(samples_.size()); }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  std::vector<float> samples_;
  int64_t position_ = 0;
};

std::vector<float> Speak(const std::string& text) {
  const std::string path = tarvel::test::TempPath("speech.wav");
  if (tarvel::test::RunTool({"espeak-ng", "-v", "en", "-s", "150", "-w", path, text}) != 0)
    return {};
  std::vector<float> samples;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return {};
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(file);
  // Walk the chunks to "data"; the samples are 16-bit little-endian.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size;
    memcpy(&size, &bytes[at + 4], 4);
    if (memcmp(&bytes[at], "data", 4) == 0) {
      for (size_t i = at + 8; i + 1 < bytes.size() && i < at + 8 + size; i += 2) {
        int16_t v;
        memcpy(&v, &bytes[i], 2);
        samples.push_back(v / 32768.0f);
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

// The voice's fundamental: the strongest bin from 60 to 300 Hz of the average spectrum (2048-point
// frames, bins of 10.8 Hz).
int64_t Fundamental(const std::vector<float>& samples) {
  std::vector<double> spectrum =
      AverageSpectrum(samples, 1, 0, 11, 0, static_cast<int64_t>(samples.size()));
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
    EXPECT_NEAR(Fundamental(ReadFrames(*chain.Get(), frames, 735)), before, 1) << "x" << speed;
  }
}

}  // namespace
