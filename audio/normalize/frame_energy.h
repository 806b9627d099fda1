#pragma once

#include <cstdint>

// The energy the RMS and percentile analysers add up: per frame the largest channel sample taken
// with its sign (a frame whose loudest side is negative counts by its largest value, not its
// magnitude), squared, for the frames above a gate. Pure; any thread.

// The gate of the level analysers: -48 dB.
inline constexpr int kAnalyserGateDb = -48;

// 10^(db / 20) as a float; -128 is taken as -127.
float GateAmplitude(int8_t db);

// Adds the squares of the frames of `in` whose largest channel sample exceeds `gate` to `energy`
// (summed in single precision within the call) and counts them in `counted`.
void AddFrameEnergy(const float* in,
                    int64_t frames,
                    uint8_t channels,
                    float gate,
                    double* energy,
                    int64_t* counted);

// The largest of a frame's `channels` samples, with its sign.
inline float LargestSample(const float* frame, uint8_t channels) {
  float m = frame[0];
  for (uint8_t c = 1; c < channels; ++c) {
    if (frame[c] > m)
      m = frame[c];
  }
  return m;
}

// 10 x log10(x) rounded half away from zero and clamped to -127..127; -127 when x is 0 or less.
int32_t PowerToWholeDb(float x);
