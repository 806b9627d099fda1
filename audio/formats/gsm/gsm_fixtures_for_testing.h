#pragma once

// Speech fixtures and measures for the GSM 06.10 tests, made at test time with espeak-ng and sox
// and coded with libgsm's toast and untoast as the reference. Not part of the library.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {

// The least SNR in dB of our decoding of toast's frames against untoast's output / 32768, set
// from a first measurement of about 53 dB on espeak-ng speech (the output conversions differ:
// untoast de-emphasises with 28180/32768 and truncates to 13 bits).
inline constexpr double kMinDecodeSnrDb = 50.0;

// About `seconds` of 8 kHz 16-bit mono speech: a WAV file and its raw samples.
struct Speech {
  std::string wav;
  std::string raw;
  std::vector<int16_t> samples;
};

inline Speech MakeSpeech(const std::string& name) {
  Speech speech;
  const std::string voice = TempPath(name + "_voice.wav");
  speech.wav = TempPath(name + ".wav");
  speech.raw = TempPath(name + ".raw");
  EXPECT_EQ(RunTool({"espeak-ng", "-v", "en", "-s", "160", "-w", voice,
                     "Please transcribe this dictation about the quarterly figures."}),
            0);
  EXPECT_TRUE(RunSox({voice, "-r", "8000", "-c", "1", "-b", "16", speech.wav}));
  EXPECT_TRUE(RunSox({speech.wav, "-t", "raw", speech.raw}));
  const std::vector<uint8_t> bytes = ReadFileBytes(speech.raw);
  speech.samples.resize(bytes.size() / 2);
  memcpy(speech.samples.data(), bytes.data(), speech.samples.size() * 2);
  return speech;
}

// toast's ".gsm" coding of the raw 16-bit samples at `raw`.
inline std::vector<uint8_t> Toast(const std::string& raw) {
  std::string out;
  EXPECT_EQ(RunTool({"toast", "-l", "-c", raw}, &out), 0);
  return std::vector<uint8_t>(out.begin(), out.end());
}

// untoast's 16-bit decoding of the ".gsm" file at `path`.
inline std::vector<int16_t> Untoast(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunTool({"untoast", "-l", "-c", path}, &out), 0);
  std::vector<int16_t> samples(out.size() / 2);
  memcpy(samples.data(), out.data(), samples.size() * 2);
  return samples;
}

inline std::vector<float> Scaled32768(const std::vector<int16_t>& samples) {
  std::vector<float> out;
  for (int16_t s : samples)
    out.push_back(float(s) / 32768.0f);
  return out;
}

// SNR in dB of `got` against `reference` over their common length.
inline double SnrDb(const std::vector<float>& reference, const std::vector<float>& got) {
  double signal = 0.0;
  double noise = 0.0;
  const size_t n = reference.size() < got.size() ? reference.size() : got.size();
  for (size_t i = 0; i < n; ++i) {
    signal += double(reference[i]) * reference[i];
    noise += (double(reference[i]) - got[i]) * (double(reference[i]) - got[i]);
  }
  return noise == 0.0 ? 999.0 : 10.0 * std::log10(signal / noise);
}

}  // namespace tarvel::test
