// Level analysers and normalisation: the gain each method computes from known levels, the gates,
// the percentile histogram and the limiter of the gated-loudness method.

#include "audio/normalize/normalize_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/normalize/loudness_analyser.h"
#include "audio/normalize/peak_analyser.h"
#include "audio/normalize/percentile_analyser.h"
#include "audio/normalize/rms_analyser.h"
#include "audio/stream/sound_sink.h"
#include "core/settings/settings_registry.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/recording_wait_for_testing.h"

namespace tarvel::test {
namespace {

constexpr int32_t kRate = 8000;

// Plays the interleaved `samples`.
class VectorSource : public LSoundSourceBase {
 public:
  VectorSource(uint8_t channels, std::vector<float> samples)
      : LSoundSourceBase(kRate, channels, 1.0f), samples_(std::move(samples)) {}
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames * channels_; ++i) {
      const uint64_t at = static_cast<uint64_t>(position_ * channels_ + i);
      out[i] = at < samples_.size() ? samples_[at] : 0.0f;
    }
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return static_cast<int64_t>(samples_.size()) / channels_; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  std::vector<float> samples_;
  int64_t position_ = 0;
};

std::vector<float> Constant(int64_t samples, float value) {
  return std::vector<float>(static_cast<size_t>(samples), value);
}

float Db(double db) {
  return static_cast<float>(std::pow(10.0, db / 20.0));
}

float Measure(const LSoundSink& analyser, const std::vector<float>& samples) {
  analyser->Write(samples.data(), static_cast<int64_t>(samples.size()) / analyser->GetChannels());
  return analyser->GetResult();
}

TEST(NormalizeParams, ReadsTheSectionAndConvertsDecibels) {
  NormalizeParams params;
  params.Init("Load");
  EXPECT_EQ(params.target, 1.0f);
  EXPECT_EQ(params.method, 0);
  EXPECT_EQ(params.percentile, 95.0f);
  SettingsRegistry::SetUserString("Load", "NormalizeTargetPeak", "0.5");
  SettingsRegistry::SetUserString("Load", "NormalizeMethod", "4");
  SettingsRegistry::SetUserString("Load", "NormalizePreset", "3");
  SettingsRegistry::SetUserString("Load", "NormalizePercentile", "90");
  params.Init("Load");
  EXPECT_EQ(params.target, 0.5f);
  EXPECT_EQ(params.method, 4);
  EXPECT_EQ(params.preset, 3);
  EXPECT_EQ(params.percentile, 90.0f);
  params.SetTargetDb(-6);
  EXPECT_FLOAT_EQ(params.target, Db(-6));
}

TEST(NormalizeAudio, PeakMethodTakesTheLargestMagnitudeOfEitherSign) {
  LSoundSource source = MakeSource<VectorSource>(1, std::vector<float>{0.1f, 0.3f, -0.8f, 0.2f});
  NormalizeParams params;
  params.target = 0.4f;
  NormalizeJob job;
  job.Init(&source, params);
  RecordingWaitForTesting wait;
  ASSERT_EQ(NormalizeAudio(&wait, job), 0);
  EXPECT_EQ(job.level, 0.8f);
  EXPECT_EQ(job.gain, 0.5f);
  EXPECT_NE(wait.log.find("status0:Finding Peak for Normalization;"), std::string::npos);
  std::vector<float> out = ReadFrames(source, 4);
  EXPECT_EQ(out, (std::vector<float>{0.05f, 0.15f, -0.4f, 0.1f}));
}

TEST(LevelAnalysers, RmsRoundsToWholeDecibelsAndTakesTheSignedLargestChannel) {
  struct Case {
    uint8_t channels;
    std::vector<float> samples;
    float expected;
  } cases[] = {
      {1, Constant(1000, 0.1f), 0.1f},                   // mean square 0.01: -20 dB
      {1, Constant(1000, std::sqrt(0.0125f)), Db(-19)},  // -19.03 dB rounds to -19
      {2, {-0.9f, 0.1f, -0.9f, 0.1f}, 0.1f},             // the frame counts as 0.1
      {1, Constant(1000, 0.0039f), 0.0f},                // all below -48 dB
      {1, {0.1f, 0.001f, 0.1f, 0.001f}, 0.1f},           // quiet frames do not count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Measure(MakeSink<RmsAnalyser>(kRate, c.channels), c.samples), c.expected)
        << c.samples.size();
  }
}

TEST(LevelAnalysers, PeakTakesTheLastEqualPeakOrTheOneNearestTheReference) {
  // Peaks of 0.5 at frames 1 (negative), 3 and 6, written in two calls: within a call the positive
  // one wins a tie; between calls an equal peak replaces the stored one, or with a reference frame
  // only when it lies strictly nearer.
  const std::vector<float> first = {0.1f, -0.5f, 0.2f, 0.5f};
  const std::vector<float> second = {0.0f, 0.3f, 0.5f, 0.1f};
  struct Case {
    int64_t reference;
    int64_t frame;
  } cases[] = {{-1, 6}, {0, 3}, {4, 3}, {5, 6}};
  for (const Case& c : cases) {
    auto* peak = new PeakAnalyser(kRate, 1, c.reference);
    LSoundSink sink = LSoundSink::Adopt(peak);
    sink->Write(first.data(), 4);
    sink->Write(second.data(), 4);
    EXPECT_EQ(sink->GetResult(), 0.5f);
    EXPECT_EQ(peak->PeakFrame(), c.frame) << c.reference;
  }
}

TEST(LevelAnalysers, PercentileIsTheLevelTheLoudestBlocksReach) {
  const int64_t block = PercentileAnalyser::BlockFrames(50, kRate);
  ASSERT_EQ(block, 400);
  std::vector<float> samples = Constant(100 * block, 0.1f);  // 100 blocks at -20 dB
  std::vector<float> loud = Constant(5 * block, Db(-6));
  samples.insert(samples.begin() + 40 * block, loud.begin(), loud.end());
  EXPECT_EQ(Measure(MakeSink<PercentileAnalyser>(kRate, 1, block, 0.95f), samples), Db(-6));
  // Four loud blocks are fewer than the loudest 5 %: the level is that of the quiet ones.
  samples.erase(samples.begin() + 40 * block, samples.begin() + 41 * block);
  EXPECT_EQ(Measure(MakeSink<PercentileAnalyser>(kRate, 1, block, 0.95f), samples), Db(-20));
  // Nothing above -48 dB.
  EXPECT_EQ(
      Measure(MakeSink<PercentileAnalyser>(kRate, 1, block, 0.95f), Constant(10 * block, 0.003f)),
      0.0f);
  // A partial block at the end counts; levels of 9 dB and above share the top bin.
  EXPECT_EQ(
      Measure(MakeSink<PercentileAnalyser>(kRate, 1, block, 0.95f), Constant(block / 2, 4.0f)),
      Db(9));
}

TEST(LevelAnalysers, LoudnessIsTheGatedRunningLevelOverMinus23Db) {
  const int64_t frames = kRate * 2;
  EXPECT_EQ(Measure(MakeSink<LoudnessAnalyser>(kRate, 1), Constant(frames, 0.5f)),
            0.5f / LoudnessAnalyser::kReference);
  EXPECT_EQ(Measure(MakeSink<LoudnessAnalyser>(kRate, 1), Constant(frames, -0.5f)), 0.0f);
  // Windows 10 dB below the running level are gated out: after a loud second a quiet one (-40 dB)
  // leaves the level near the loud one's (only the windows across the change lower it), where
  // counting the quiet windows would bring it down to 0.35.
  std::vector<float> samples = Constant(frames, 0.5f);
  std::vector<float> quiet = Constant(frames, 0.01f);
  samples.insert(samples.end(), quiet.begin(), quiet.end());
  const float level = Measure(MakeSink<LoudnessAnalyser>(kRate, 1), samples);
  EXPECT_GT(level, 0.45f / LoudnessAnalyser::kReference);
  EXPECT_LT(level, 0.5f / LoudnessAnalyser::kReference);
}

TEST(NormalizeAudio, SilenceOrACancelLeavesTheSourceUnchanged) {
  for (int32_t method : {0, 1, 2, 3, 4}) {
    LSoundSource source =
        MakeSource<VectorSource>(1, Constant(4000, method == 0 || method == 4 ? 0.0f : 0.003f));
    LSoundSourceBase* original = source.Get();
    NormalizeParams params;
    params.method = method;
    NormalizeJob job;
    job.Init(&source, params);
    EXPECT_EQ(NormalizeAudio(nullptr, job), 0) << method;
    EXPECT_EQ(job.level, 0.0f) << method;
    EXPECT_EQ(source.Get(), original) << method;

    RecordingWaitForTesting cancelled;
    cancelled.cancelled = true;
    job.Init(&source, params);
    EXPECT_EQ(NormalizeAudio(&cancelled, job), 1) << method;
    EXPECT_EQ(source.Get(), original) << method;
  }
}

TEST(NormalizeAudio, GatedLoudnessMethodLimitsAtMinusOneDb) {
  std::vector<float> sine(static_cast<size_t>(kRate));
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * double(i) / kRate));
  for (int32_t method : {1, 4}) {
    LSoundSource source = MakeSource<VectorSource>(1, sine);
    NormalizeParams params;
    params.method = method;
    params.target = 8.0f;
    NormalizeJob job;
    job.Init(&source, params);
    RecordingWaitForTesting wait;
    ASSERT_EQ(NormalizeAudio(&wait, job), 0);
    EXPECT_NE(wait.log.find("status0:Finding Average Volume (RMS) for Normalization;"),
              std::string::npos);
    ASSERT_GT(0.5f * job.gain, 1.0f) << method;
    float peak = 0.0f;
    for (float sample : ReadFrames(source, kRate))
      peak = std::max(peak, std::fabs(sample));
    if (method == 4)
      EXPECT_LE(peak, kNormalizeLoudnessLimit + 1e-6f);
    else
      EXPECT_FLOAT_EQ(peak, 0.5f * job.gain);
  }
}

}  // namespace
}  // namespace tarvel::test
