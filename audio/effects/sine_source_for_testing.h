/*
 * Gives tests a signal whose exact value at a frame can be asked through Value, which Read uses
 * too, so output can be compared with the formula without reading the source.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "audio/stream/sound_source_base.h"

// A test source: a sine of `frequencyHz` and `amplitude` in every channel (channel k shifted by k
// radians), `lengthFrames` long, zeros after; seekable.
class SineSource : public LSoundSourceBase {
 public:
  SineSource(int32_t rateHz,
             uint8_t channels,
             double frequencyHz,
             int64_t lengthFrames,
             float amplitude = 0.5f,
             float maxAmplitude = 1.0f)
      : LSoundSourceBase(rateHz, channels, maxAmplitude),
        frequencyHz_(frequencyHz),
        amplitude_(amplitude),
        length_(lengthFrames) {}

  double Value(int64_t frame, uint32_t channel) const {
    if (frame < 0 || frame >= length_)
      return 0.0;
    // Worked out from the frame number and not from a running phase, so a seek does not alter the
    // samples. At a rate of 8000 Hz, frame 2 of a 1000 Hz sine is a quarter turn, the peak in
    // channel 0.
    return amplitude_ *
           std::sin(2.0 * std::numbers::pi * frequencyHz_ * static_cast<double>(frame) / rate_ +
                    channel);
  }
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i, ++position_) {
      for (uint32_t c = 0; c < channels_; ++c)
        *out++ = static_cast<float>(Value(position_, c));
    }
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  double frequencyHz_;
  float amplitude_;
  int64_t length_;
  int64_t position_ = 0;
};
