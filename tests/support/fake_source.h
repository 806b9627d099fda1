#pragma once

#include <cstdint>

#include "audio/stream/sound_source_base.h"

// A source for tests with a known content: sample k of frame f is (f mod 3001) / 4096 + k / 4 +
// offset (exact in float), zeros past the length. It records what it was asked to do and
// counts its destruction in `*destroyed` when that is set.
class FakeSource : public LSoundSourceBase {
 public:
  FakeSource(int32_t rateHz, uint8_t channels, int64_t lengthFrames, int* destroyed = nullptr)
      : LSoundSourceBase(rateHz, channels, 1.0f), length(lengthFrames), destroyed_(destroyed) {}
  ~FakeSource() override {
    if (destroyed_)
      ++*destroyed_;
  }

  static float Value(int64_t frame, uint32_t channel, float offset = 0.0f) {
    return static_cast<float>(frame % 3001) / 4096.0f + static_cast<float>(channel) / 4.0f + offset;
  }

  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i, ++position) {
      for (uint32_t k = 0; k < channels_; ++k) {
        *out++ = position < length ? Value(position, k, offset) : 0.0f;
      }
    }
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override { position = frame; }
  // Converts output frames to input frames by multiplying with `queryFactor`.
  int32_t Query(int32_t code, void* io) override {
    if (code != kQueryInputFrames || !io)
      return 0;
    *static_cast<int64_t*>(io) *= queryFactor;
    return 1;
  }
  bool IsGrowing() override { return growing; }
  void Sleep(uint32_t ms) override { sleptMs += ms; }

  void SetStatus(SourceStatus status) { status_ = status; }

  int64_t length;
  int64_t position = 0;
  float offset = 0.0f;
  int64_t queryFactor = 3;
  bool growing = false;
  uint32_t sleptMs = 0;

 private:
  int* destroyed_;
};
