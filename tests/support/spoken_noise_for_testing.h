#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

// A spoken fixture with steady background noise, and the levels a noise reduction is judged by:
// the noise in the pauses, the speech band while the voice speaks, and the whole voice.
namespace tarvel::test {

enum class SpokenNoise { kNone, kWhite, kPink };

inline constexpr int kSpokenRateHz = 22050;
// Silence added before and after the sentence, and the part of it measured as the pause (away
// from the speech by more than a frame of the reduction).
inline constexpr double kSpokenPadSeconds = 1.0;
inline constexpr double kPauseFromSeconds = 0.15;
inline constexpr double kPauseToSeconds = 0.85;

// Gaussian noise, white or pink (a sum of first-order filters, about -3 dB an octave), with the
// RMS value `rms` in 16-bit units; the same samples on every run.
inline std::vector<double> SteadyNoise(SpokenNoise kind, size_t count, double rms) {
  std::mt19937 random(20261216);
  std::normal_distribution<double> white(0.0, 1.0);
  std::vector<double> noise(count);
  double b[7] = {};
  for (double& value : noise) {
    const double w = white(random);
    if (kind == SpokenNoise::kPink) {
      b[0] = 0.99886 * b[0] + w * 0.0555179;
      b[1] = 0.99332 * b[1] + w * 0.0750759;
      b[2] = 0.96900 * b[2] + w * 0.1538520;
      b[3] = 0.86650 * b[3] + w * 0.3104856;
      b[4] = 0.55000 * b[4] + w * 0.5329522;
      b[5] = -0.7616 * b[5] - w * 0.0168980;
      value = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
      b[6] = w * 0.115926;
    } else {
      value = w;
    }
  }
  double sum = 0.0;
  for (double value : noise)
    sum += value * value;
  const double scale = count ? rms / std::sqrt(sum / double(count)) : 0.0;
  for (double& value : noise)
    value *= scale;
  return noise;
}

// RMS level in dB of full scale of samples [from, to) of 16-bit `samples`.
inline double LevelDbfs(const std::vector<int32_t>& samples, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i)
    sum += double(samples[i]) * samples[i];
  return 10.0 * std::log10(std::max(sum / double(std::max<size_t>(to - from, 1)), 1e-3) /
                           (32768.0 * 32768.0));
}

// Where the clean speech speaks: one flag per 20 ms block, set where the block's level is within
// 30 dB of the loudest block.
inline std::vector<bool> SpeakingBlocks(const std::vector<int32_t>& clean) {
  const size_t block = kSpokenRateHz / 50;
  std::vector<double> levels;
  for (size_t from = 0; from + block <= clean.size(); from += block)
    levels.push_back(LevelDbfs(clean, from, from + block));
  const double loudest = levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
  std::vector<bool> speaking;
  for (double level : levels)
    speaking.push_back(level > loudest - 30.0);
  return speaking;
}

// Level in dB of full scale over the blocks flagged in `speaking`.
inline double LevelWhileSpeaking(const std::vector<int32_t>& samples,
                                 const std::vector<bool>& speaking) {
  const size_t block = kSpokenRateHz / 50;
  double sum = 0.0;
  size_t count = 0;
  for (size_t b = 0; b < speaking.size() && (b + 1) * block <= samples.size(); ++b) {
    if (!speaking[b])
      continue;
    for (size_t i = b * block; i < (b + 1) * block; ++i)
      sum += double(samples[i]) * samples[i];
    count += block;
  }
  return 10.0 *
         std::log10(std::max(sum / double(std::max<size_t>(count, 1)), 1e-3) / (32768.0 * 32768.0));
}

// A spoken sentence (espeak-ng) at 22050 Hz mono, at half scale so that the noise never clips,
// with kSpokenPadSeconds of silence at each end, and `noise` added `snrDb` below the speech's
// level while it speaks. Written as a 16-bit WAV to `wavPath`; the clean speech's samples go to
// `*clean`. False when a tool failed.
inline bool MakeSpokenMix(const std::string& wavPath,
                          SpokenNoise noise,
                          double snrDb,
                          std::vector<int32_t>* clean) {
  const std::string spoken = TempPath("spoken.wav");
  const std::string padded = TempPath("spoken-padded.wav");
  const std::string raw = TempPath("spoken-mix.raw");
  const std::string pad = std::to_string(kSpokenPadSeconds);
  if (RunTool({"espeak-ng", "-v", "en", "-s", "150", "-w", spoken,
               "Please type this letter for the patient, and send it to the clinic today."}) != 0 ||
      !RunSox({spoken, "-r", std::to_string(kSpokenRateHz), "-b", "16", "-c", "1", padded, "vol",
               "0.5", "pad", pad, pad})) {
    return false;
  }
  *clean = SoxSignedSamples(padded, 16);
  if (clean->empty())
    return false;
  std::vector<double> added(clean->size(), 0.0);
  if (noise != SpokenNoise::kNone) {
    const double speechDb = LevelWhileSpeaking(*clean, SpeakingBlocks(*clean));
    added = SteadyNoise(noise, clean->size(), 32768.0 * std::pow(10.0, (speechDb - snrDb) / 20.0));
  }
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < clean->size(); ++i) {
    const long value = std::clamp(std::lround((*clean)[i] + added[i]), -32768L, 32767L);
    bytes.push_back(uint8_t(value & 0xff));
    bytes.push_back(uint8_t((value >> 8) & 0xff));
  }
  return WriteFileBytes(raw, bytes) &&
         RunSox({"-t", "raw", "-r", std::to_string(kSpokenRateHz), "-e", "signed-integer", "-b",
                 "16", "-c", "1", raw, wavPath});
}

// The levels of a spoken fixture, in dB of full scale: the noise in both pauses, the speech band
// (200 to 4000 Hz) while the voice speaks, and the whole signal while it speaks.
struct SpokenLevels {
  double pauseDb = 0.0;
  double speechBandDb = 0.0;
  double speechDb = 0.0;
};

inline bool MeasureSpokenLevels(const std::string& wavPath,
                                const std::vector<int32_t>& clean,
                                SpokenLevels* levels) {
  const std::string band = TempPath("spoken-band.wav");
  const std::vector<int32_t> samples = SoxSignedSamples(wavPath, 16);
  if (samples.size() != clean.size() || !RunSox({wavPath, band, "sinc", "200-4000"}))
    return false;
  const std::vector<int32_t> banded = SoxSignedSamples(band, 16);
  if (banded.size() != samples.size())
    return false;
  const std::vector<bool> speaking = SpeakingBlocks(clean);
  const size_t from = size_t(kPauseFromSeconds * kSpokenRateHz);
  const size_t to = size_t(kPauseToSeconds * kSpokenRateHz);
  const size_t n = samples.size();
  const double lead = LevelDbfs(samples, from, to);
  const double tail = LevelDbfs(samples, n - to, n - from);
  levels->pauseDb =
      10.0 * std::log10((std::pow(10.0, lead / 10.0) + std::pow(10.0, tail / 10.0)) / 2.0);
  levels->speechBandDb = LevelWhileSpeaking(banded, speaking);
  levels->speechDb = LevelWhileSpeaking(samples, speaking);
  return true;
}

}  // namespace tarvel::test
