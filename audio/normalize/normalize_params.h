#pragma once

#include <cstdint>

// How a source is normalised, read from the user settings of a section the caller names.
struct NormalizeParams {
  // Methods of measuring the level; every value not listed measures like kLoudnessPercentile.
  enum Method : int32_t {
    kPeak = 0,
    kRms = 1,
    kLoudnessPercentile = 2,
    kEqualizedRms = 3,
    kGatedLoudness = 4,
  };

  // The level to bring the audio to, as a linear gain (1.0 = 0 dBFS).
  float target = 1.0f;
  int32_t method = kPeak;
  // Kept with the settings; the measurement does not use it.
  int32_t preset = 0;
  // In percent.
  float percentile = 95.0f;

  // Reads "NormalizeTargetPeak", "NormalizeMethod", "NormalizePreset" and "NormalizePercentile"
  // of `section`.
  void Init(const char* section);
  // target = 10^(dB / 20).
  void SetTargetDb(int8_t db);
};

static_assert(sizeof(NormalizeParams) == 16, "the settings record is 16 bytes");
