#include "audio/stream/sample_functions.h"

namespace {

// Samples handled per step by the peak loops and by ScaleSamples.
constexpr uint64_t kPeakStep = 8;
constexpr int64_t kScaleStep = 4;

inline float Max(float a, float b) {
  return a > b ? a : b;
}
inline float Min(float a, float b) {
  return a < b ? a : b;
}

// Peak of `count` samples taken every `stride` samples, eight per step with eight running
// extremes each, so the loop vectorises.
float StridedPeak(const float* buf, uint64_t count, uint64_t stride) {
  float high[kPeakStep] = {};
  float low[kPeakStep] = {};
  uint64_t i = 0;
  for (; i + kPeakStep <= count; i += kPeakStep) {
    for (uint64_t k = 0; k < kPeakStep; ++k) {
      const float v = buf[(i + k) * stride];
      high[k] = Max(high[k], v);
      low[k] = Min(low[k], v);
    }
  }
  for (; i < count; ++i) {
    const float v = buf[i * stride];
    high[0] = Max(high[0], v);
    low[0] = Min(low[0], v);
  }
  for (uint64_t k = 1; k < kPeakStep; ++k) {
    high[0] = Max(high[0], high[k]);
    low[0] = Min(low[0], low[k]);
  }
  return Max(high[0], -low[0]);
}

}  // namespace

float SamplePeak(const float* buf, uint64_t frames, uint32_t channels) {
  return StridedPeak(buf, frames * channels, 1);
}

float ChannelPeak(uint8_t channel, const float* buf, uint64_t frames, uint8_t channels) {
  if (channel >= channels)
    return 0.0f;
  return StridedPeak(buf + channel, frames, channels);
}

void ScaleSamples(float* buf, int64_t count, float gain) {
  int64_t i = 0;
  for (; i + kScaleStep <= count; i += kScaleStep) {
    buf[i] *= gain;
    buf[i + 1] *= gain;
    buf[i + 2] *= gain;
    buf[i + 3] *= gain;
  }
  for (; i < count; ++i)
    buf[i] *= gain;
}

float ChannelMeanSquare(uint8_t channel, const float* buf, int64_t frames, uint8_t channels) {
  if (frames < 1 || channel >= channels)
    return 0.0f;
  // Summed in double so that long blocks keep their small samples.
  double sum = 0.0;
  const float* sample = buf + channel;
  for (int64_t i = 0; i < frames; ++i, sample += channels)
    sum += double{*sample} * *sample;
  return static_cast<float>(sum / static_cast<double>(frames));
}
