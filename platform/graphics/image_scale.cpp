#include "platform/graphics/image_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gfx {

namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

// The source samples one output position reads, from `first` on, with their weights (summing to
// kWeightOne).
struct Taps {
  int first = 0;
  std::vector<int32_t> weights;
};

// The taps of every output position of one axis: `to` positions over `from` samples. Output i
// stands at source position (i + 0.5) x from / to - 0.5; the tent reaches one source sample when
// enlarging, one output step's worth of samples when reducing.
std::vector<Taps> MakeTaps(int from, int to) {
  const double step = double(from) / to;
  const double support = std::max(step, 1.0);
  std::vector<Taps> all(static_cast<size_t>(to));
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * step - 0.5;
    const int first = int(std::floor(centre - support)) + 1;
    const int last = int(std::ceil(centre + support)) - 1;
    std::vector<double> raw;
    double sum = 0;
    for (int s = first; s <= last; ++s) {
      const double w = std::max(0.0, 1.0 - std::fabs(s - centre) / support);
      raw.push_back(w);
      sum += w;
    }
    Taps& taps = all[size_t(i)];
    taps.first = first;
    int32_t total = 0;
    size_t largest = 0;
    for (size_t k = 0; k < raw.size(); ++k) {
      const int32_t w = int32_t(std::lround(raw[k] / sum * kWeightOne));
      taps.weights.push_back(w);
      total += w;
      if (w > taps.weights[largest])
        largest = k;
    }
    taps.weights[largest] += kWeightOne - total;  // rounding goes to the strongest tap
  }
  return all;
}

// Source index `s` kept inside 0..size-1 (the edge sample repeats).
inline int Edge(int s, int size) {
  return std::clamp(s, 0, size - 1);
}

bool Resample(const ConstSamplePlane& source, const SamplePlane& destination, int channels) {
  if (!source.data || !destination.data || source.width < 1 || source.height < 1 ||
      destination.width < 1 || destination.height < 1 ||
      source.rowBytes < size_t(source.width) * size_t(channels) ||
      destination.rowBytes < size_t(destination.width) * size_t(channels))
    return false;
  const std::vector<Taps> across = MakeTaps(source.width, destination.width);
  const std::vector<Taps> down = MakeTaps(source.height, destination.height);
  // Rows resampled across first, kept at kWeightBits of fraction.
  const size_t rowSamples = size_t(destination.width) * size_t(channels);
  std::vector<int32_t> wide;
  wide.resize(rowSamples * size_t(source.height));
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* in = source.data + size_t(y) * source.rowBytes;
    int32_t* out = wide.data() + size_t(y) * rowSamples;
    for (int x = 0; x < destination.width; ++x) {
      const Taps& taps = across[size_t(x)];
      for (int c = 0; c < channels; ++c) {
        int32_t sum = 0;
        for (size_t k = 0; k < taps.weights.size(); ++k)
          sum += taps.weights[k] *
                 in[size_t(Edge(taps.first + int(k), source.width)) * size_t(channels) + size_t(c)];
        out[size_t(x) * size_t(channels) + size_t(c)] = sum;
      }
    }
  }
  constexpr int64_t kHalf = int64_t(1) << (2 * kWeightBits - 1);
  for (int y = 0; y < destination.height; ++y) {
    const Taps& taps = down[size_t(y)];
    uint8_t* out = destination.data + size_t(y) * destination.rowBytes;
    for (size_t i = 0; i < rowSamples; ++i) {
      int64_t sum = 0;
      for (size_t k = 0; k < taps.weights.size(); ++k)
        sum += int64_t(taps.weights[k]) *
               wide[size_t(Edge(taps.first + int(k), source.height)) * rowSamples + i];
      out[i] = uint8_t(std::clamp<int64_t>((sum + kHalf) >> (2 * kWeightBits), 0, 255));
    }
  }
  return true;
}

}  // namespace

bool ScaleArgb8888(const ConstSamplePlane& source, const SamplePlane& destination) {
  return Resample(source, destination, 4);
}

bool ScalePlanar8(const ConstSamplePlane& source, const SamplePlane& destination) {
  return Resample(source, destination, 1);
}

}  // namespace gfx
