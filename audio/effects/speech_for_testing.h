#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/effects/wav16_samples_for_testing.h"
#include "audio/stream/sound_source_base.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

// Test helpers: speech made at test time with espeak-ng, and a source that plays it.
namespace speech_testing {

// Plays mono samples at 22050 Hz (zeros outside them).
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

// Speaks `text` with espeak-ng (22050 Hz, 16-bit mono WAV) into samples; empty when it fails.
inline std::vector<float> Speak(const std::string& text) {
  const std::string path = tarvel::test::TempPath("speech.wav");
  if (tarvel::test::RunTool({"espeak-ng", "-v", "en", "-s", "150", "-w", path, text}) != 0)
    return {};
  return ReadWav16Samples(path);
}

}  // namespace speech_testing
