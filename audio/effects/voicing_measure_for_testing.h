#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// How clearly periodic a speech signal stays after processing, for the time-stretch's tests and
// benchmark: an autocorrelation voicing measure over 20 ms frames, the median fundamental of the
// periodic frames, and a count of clicks. Mono float samples; pure functions.
namespace voicing_measure {

// A frame counts as clearly periodic when its normalised autocorrelation reaches this at some lag
// of a voice's period.
inline constexpr double kPeriodicCorrelation = 0.7;
// Frames quieter than this below the loudest frame are pauses, never periodic.
inline constexpr double kSilenceBelowLoudestDb = -35.0;
// Periods looked for: fundamentals from 60 to 400 Hz.
inline constexpr double kLowestHz = 60.0;
inline constexpr double kHighestHz = 400.0;
// A second difference this many times the RMS of its surroundings (20 ms either side) is a click.
inline constexpr double kClickFactor = 12.0;

struct Voicing {
  int64_t frames = 0;          // 20 ms frames looked at
  int64_t periodicFrames = 0;  // of them, clearly periodic
  double seconds = 0.0;        // length of the signal
  double medianHz = 0.0;       // median fundamental of the periodic frames (0 when none)

  double PeriodicPerSecond() const { return seconds > 0.0 ? periodicFrames / seconds : 0.0; }
};

// Looks at every whole 20 ms frame of `samples` (at `rateHz`) that has a longest period's worth of
// samples after it. In each, the normalised autocorrelation
// r(lag) = sum x[i] x[i + lag] / sqrt(sum x[i]^2 x sum x[i + lag]^2) over the frame's samples i is
// taken for the lags of 60-400 Hz; the frame is periodic when its largest r reaches
// kPeriodicCorrelation. Its fundamental comes from the shortest lag whose r is a local maximum
// within 0.9 of the largest (so that a period's multiples do not win), refined by a parabola.
inline Voicing MeasureVoicing(const std::vector<float>& samples, int32_t rateHz) {
  Voicing result;
  const int64_t count = static_cast<int64_t>(samples.size());
  result.seconds = static_cast<double>(count) / rateHz;
  const int64_t frame = rateHz / 50;
  const int64_t shortest = static_cast<int64_t>(rateHz / kHighestHz);
  const int64_t longest = static_cast<int64_t>(rateHz / kLowestHz) + 1;
  if (frame < 1 || count < frame + longest + 1)
    return result;
  const float* x = samples.data();
  double loudest = 0.0;
  std::vector<double> energies;
  for (int64_t start = 0; start + frame + longest + 1 <= count; start += frame) {
    double energy = 0.0;
    for (int64_t i = start; i < start + frame; ++i)
      energy += static_cast<double>(x[i]) * x[i];
    energies.push_back(energy);
    loudest = std::max(loudest, energy);
  }
  const double floor = loudest * std::pow(10.0, kSilenceBelowLoudestDb / 10.0);
  std::vector<double> r(static_cast<size_t>(longest + 2));
  std::vector<double> periods;
  for (size_t f = 0; f < energies.size(); ++f) {
    ++result.frames;
    if (energies[f] <= floor || energies[f] <= 0.0)
      continue;
    const int64_t start = static_cast<int64_t>(f) * frame;
    const float* a = x + start;
    // The lagged frame's energy, slid along one sample at a time.
    double lagged = 0.0;
    for (int64_t i = 0; i < frame; ++i)
      lagged += static_cast<double>(a[i + shortest - 1]) * a[i + shortest - 1];
    double best = -1.0;
    for (int64_t lag = shortest - 1; lag <= longest + 1; ++lag) {
      if (lag >= shortest) {
        lagged += static_cast<double>(a[lag + frame - 1]) * a[lag + frame - 1] -
                  static_cast<double>(a[lag - 1]) * a[lag - 1];
      }
      double cross = 0.0;
      for (int64_t i = 0; i < frame; ++i)
        cross += static_cast<double>(a[i]) * a[i + lag];
      const double norm = std::sqrt(energies[f] * std::max(lagged, 0.0));
      r[lag] = norm > 0.0 ? cross / norm : 0.0;
      if (lag >= shortest && lag <= longest)
        best = std::max(best, r[lag]);
    }
    if (best < kPeriodicCorrelation)
      continue;
    ++result.periodicFrames;
    for (int64_t lag = shortest; lag <= longest; ++lag) {
      if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
        const double curve = r[lag - 1] - 2.0 * r[lag] + r[lag + 1];
        const double offset = curve < 0.0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / curve : 0.0;
        periods.push_back(static_cast<double>(lag) + offset);
        break;
      }
    }
  }
  if (!periods.empty()) {
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    result.medianHz = rateHz / periods[periods.size() / 2];
  }
  return result;
}

// Samples whose second difference is more than kClickFactor times the RMS of the second
// differences in the 20 ms either side of it (the sample itself left out), in signal that is not a
// pause (as MeasureVoicing's floor, over 20 ms frames).
inline int64_t CountClicks(const std::vector<float>& samples, int32_t rateHz) {
  const int64_t count = static_cast<int64_t>(samples.size());
  const int64_t side = rateHz / 50;
  if (count < 2 * side + 3)
    return 0;
  std::vector<double> d(static_cast<size_t>(count), 0.0);
  double loudest = 0.0;
  for (int64_t start = 0; start + side <= count; start += side) {
    double energy = 0.0;
    for (int64_t i = start; i < start + side; ++i)
      energy += static_cast<double>(samples[i]) * samples[i];
    loudest = std::max(loudest, energy / side);
  }
  const double floor = loudest * std::pow(10.0, kSilenceBelowLoudestDb / 10.0);
  for (int64_t i = 2; i < count; ++i)
    d[i] = static_cast<double>(samples[i]) - 2.0 * samples[i - 1] + samples[i - 2];
  // Running sums of d^2 and x^2 over the window i - side .. i + side.
  double sumD = 0.0, sumX = 0.0;
  for (int64_t i = 0; i < 2 * side + 1; ++i) {
    sumD += d[i] * d[i];
    sumX += static_cast<double>(samples[i]) * samples[i];
  }
  int64_t clicks = 0;
  for (int64_t i = side; i + side + 1 < count; ++i) {
    const double around = (sumD - d[i] * d[i]) / (2.0 * side);
    if (sumX / (2.0 * side + 1.0) > floor && d[i] * d[i] > kClickFactor * kClickFactor * around)
      ++clicks;
    const int64_t out = i - side;
    const int64_t in = i + side + 1;
    sumD += d[in] * d[in] - d[out] * d[out];
    sumX += static_cast<double>(samples[in]) * samples[in] -
            static_cast<double>(samples[out]) * samples[out];
  }
  return clicks;
}

}  // namespace voicing_measure
