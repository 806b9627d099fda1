#include "platform/graphics/image_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gfx {

namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

// The source samples one output position reads, from `first` on (all inside the source), with
// their weights (summing to kWeightOne).
struct Taps {
  int first = 0;
  std::vector<int32_t> weights;
};

// The taps of every output position of one axis: `to` positions over `from` samples. A reduction
// by a whole factor averages each block of that many samples. Otherwise output i stands at source
// position (i + 0.5) x from / to - 0.5 under a tent that reaches one source sample when enlarging,
// one output step's worth of samples when reducing. Samples past an edge repeat the edge sample,
// so their weight goes to it.
std::vector<Taps> MakeTaps(int from, int to) {
  const double step = double(from) / to;
  const double support = std::max(step, 1.0);
  const bool wholeReduction = from > to && from % to == 0;
  std::vector<Taps> all(static_cast<size_t>(to));
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * step - 0.5;
    const int first = wholeReduction ? i * (from / to) : int(std::floor(centre - support)) + 1;
    const int last = wholeReduction ? first + from / to - 1 : int(std::ceil(centre + support)) - 1;
    Taps& taps = all[size_t(i)];
    taps.first = std::clamp(first, 0, from - 1);
    std::vector<double> raw(size_t(std::clamp(last, 0, from - 1) - taps.first + 1), 0.0);
    double sum = 0;
    for (int s = first; s <= last; ++s) {
      const double w = wholeReduction ? 1.0 : std::max(0.0, 1.0 - std::fabs(s - centre) / support);
      raw[size_t(std::clamp(s, 0, from - 1) - taps.first)] += w;
      sum += w;
    }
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

template <size_t kChannels>
bool Resample(const ConstSamplePlane& source, const SamplePlane& destination) {
  if (!source.data || !destination.data || source.width < 1 || source.height < 1 ||
      destination.width < 1 || destination.height < 1 ||
      source.rowBytes < size_t(source.width) * kChannels ||
      destination.rowBytes < size_t(destination.width) * kChannels)
    return false;
  const std::vector<Taps> across = MakeTaps(source.width, destination.width);
  const std::vector<Taps> down = MakeTaps(source.height, destination.height);
  // Each output row first sums the source rows its taps read, kept at kWeightBits of fraction,
  // then resamples that one row across. The sums are whole numbers, so the order of the two
  // passes changes no result, and no buffer the size of the source is needed: a large picture
  // drawn small touches no memory but its own and the output's.
  const size_t sourceSamples = size_t(source.width) * kChannels;
  std::vector<int32_t> column(sourceSamples);
  constexpr int64_t kHalf = int64_t(1) << (2 * kWeightBits - 1);
  for (int y = 0; y < destination.height; ++y) {
    const Taps& taps = down[size_t(y)];
    std::fill(column.begin(), column.end(), 0);
    const uint8_t* in = source.data + size_t(taps.first) * source.rowBytes;
    for (const int32_t weight : taps.weights) {
      // A weight (at most kWeightOne) and a sample both fit 16 bits: 16-bit products widened to
      // 32 bits take the processor's vector multiply, where 32-bit ones take several steps.
      const int16_t narrowWeight = int16_t(weight);
      for (size_t i = 0; i < sourceSamples; ++i)
        column[i] += int32_t(narrowWeight) * int16_t(in[i]);
      in += source.rowBytes;
    }
    uint8_t* out = destination.data + size_t(y) * destination.rowBytes;
    for (const Taps& tapsAcross : across) {
      const int32_t* sample = column.data() + size_t(tapsAcross.first) * kChannels;
      int64_t sums[kChannels] = {};
      for (const int32_t weight : tapsAcross.weights) {
        for (size_t c = 0; c < kChannels; ++c)
          sums[c] += int64_t(weight) * sample[c];
        sample += kChannels;
      }
      for (size_t c = 0; c < kChannels; ++c)
        *out++ = uint8_t(std::clamp<int64_t>((sums[c] + kHalf) >> (2 * kWeightBits), 0, 255));
    }
  }
  return true;
}

}  // namespace

bool ScaleArgb8888(const ConstSamplePlane& source, const SamplePlane& destination) {
  return Resample<4>(source, destination);
}

bool ScalePlanar8(const ConstSamplePlane& source, const SamplePlane& destination) {
  return Resample<1>(source, destination);
}

}  // namespace gfx
