/*
 * Supplies the RMS and percentile analysers with their gate, their gated energy sums and the
 * conversion of a mean square to whole decibels.
 */
#include "audio/normalize/frame_energy.h"

#include <cmath>

namespace {

constexpr int kLowestDb = -127;
constexpr int kHighestDb = 127;

}  // namespace

float GateAmplitude(int8_t db) {
  const int g = db < kLowestDb ? kLowestDb : db;
  return static_cast<float>(std::pow(10.0, g / 20.0));
}

void AddFrameEnergy(const float* in,
                    int64_t frames,
                    uint8_t channels,
                    float gate,
                    double* energy,
                    int64_t* counted) {
  if (channels == 0)
    return;
  float sum = 0.0f;
  int64_t count = 0;
  for (int64_t f = 0; f < frames; ++f) {
    const float m = LargestSample(in + f * channels, channels);
    // A frame exactly at the gate is left out, and so is one whose samples are all negative.
    if (m > gate) {
      sum += m * m;
      ++count;
    }
  }
  *energy += sum;
  *counted += count;
}

int32_t PowerToWholeDb(float x) {
  // Written as a negation so that NaN also ends at the floor and log10 sees only positive values.
  if (!(x > 0.0f))
    return kLowestDb;
  const double db = std::round(10.0 * std::log10(static_cast<double>(x)));
  if (db < kLowestDb)
    return kLowestDb;
  if (db > kHighestDb)
    return kHighestDb;
  return static_cast<int32_t>(db);
}
