#include "audio/effects/noise_reduction_model.h"

#include <algorithm>
#include <cmath>

#include "audio/effects/fft_window.h"

namespace {

// Equivalent rectangular bandwidth of a frequency f: (kErbA f + kErbB) f + kErbC.
constexpr double kErbA = 6.23e-6;
constexpr double kErbB = 0.09339;
constexpr double kErbC = 28.52;
// Spreading: x = kSpreadScale |f_j - f_i| / ERB_i.
constexpr double kSpreadScale = 4.0;
// Inhibition: a difference of Gaussians, z = (f_j - f_i) / (ERB_i / kInhibitionWidth).
constexpr double kInhibitionGain = 0.3989;
constexpr double kInhibitionWidth = 2.7191;
// A largest limit this small leaves the limits as they are.
constexpr double kLimitEpsilon = 2.220446049250313e-16;

// Rounds half up, as the band edges are taken.
int64_t RoundHalfUp(double value) {
  return static_cast<int64_t>(std::floor(value + 0.5));
}

}  // namespace

bool NoiseReductionModel::Init(int32_t rateHz, uint32_t channels) {
  if (rateHz < 1 || channels < 1)
    return false;
  rateHz_ = rateHz;
  channels_ = channels;
  frameSamples_ = std::min<int64_t>(rateHz / kFrameRateDivisor, kMaxFrameSamples);
  if (!fft_.Create(FftOrderForSize(static_cast<uint64_t>(frameSamples_))))
    return false;
  fftSize_ = static_cast<int64_t>(fft_.GetSize());
  const int64_t half = fftSize_ / 2;
  const double n = static_cast<double>(fftSize_);
  const double rate = static_cast<double>(rateHz);
  bandLow_ = RoundHalfUp(kBandLowHz * n / rate);
  bandHigh_ = std::min<int64_t>(half, RoundHalfUp(kBandHighHz * n / rate));

  const uint64_t size = static_cast<uint64_t>(fftSize_);
  const uint64_t bins = static_cast<uint64_t>(half);
  const uint64_t band = static_cast<uint64_t>(bandHigh_);
  if (!MakeFftWindow(FftWindowKind::kHamming, size, &window_) || !frame_.Allocate(size) ||
      !magnitude_.Allocate(bins) || !excitation_.Allocate(bins) || !limit_.Allocate(bins) ||
      !spreading_.Allocate(band * band) || !inhibition_.Allocate(band * band)) {
    return false;
  }
  if (!profiles_.Allocate(channels))
    return false;
  for (uint32_t c = 0; c < channels; ++c) {
    if (!profiles_[c].Allocate(bins))
      return false;
  }

  double* s = spreading_.Data();
  double* d = inhibition_.Data();
  for (int64_t i = 0; i < bandHigh_; ++i) {
    const double fi = static_cast<double>(i) * rate / n;
    const double erb = (kErbA * fi + kErbB) * fi + kErbC;
    for (int64_t j = 0; j < bandHigh_; ++j) {
      const double fj = static_cast<double>(j) * rate / n;
      const double x = kSpreadScale * std::fabs(fj - fi) / erb;
      s[i * bandHigh_ + j] = (1.0 + x) * std::exp(-x);
      const double z = (fj - fi) / (erb / kInhibitionWidth);
      d[i * bandHigh_ + j] =
          kInhibitionGain * (std::exp(-z * z / 2.0) - 0.5 * std::exp(-z * z / 8.0));
    }
  }
  for (int64_t k = 0; k < half; ++k)
    limit_[k] = 1.0;
  return true;
}

void NoiseReductionModel::Update(uint16_t percent) {
  if (!fftSize_)
    return;
  const double p = static_cast<double>(percent) / 100.0;
  const int64_t half = fftSize_ / 2;
  const double* re = frame_.Real();
  const double* im = frame_.Imag();
  double* m = magnitude_.Data();
  double* e = excitation_.Data();
  double* limit = limit_.Data();
  for (int64_t k = 0; k < half; ++k) {
    m[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    limit[k] = 1.0;
    e[k] = 0.0;
  }

  const int64_t lo = bandLow_;
  const int64_t hi = bandHigh_;
  const double* s = spreading_.Data();
  const double* d = inhibition_.Data();
  for (int64_t i = lo; i < hi; ++i) {
    const double* row = s + i * hi;
    double sum = 0.0;
    for (int64_t j = 0; j < hi; ++j)
      sum += m[j] * m[j] * row[j];
    e[i] = std::sqrt(sum);
  }

  double largest = 0.0;
  for (int64_t i = lo; i < hi; ++i) {
    const double* row = d + i * hi;
    double v = 0.0;
    for (int64_t j = 0; j < hi; ++j)
      v += e[j] * e[j] * row[j];
    const double sign = v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
    limit[i] = std::pow(std::fabs(v) + 1.0, sign * p);
    largest = std::max(largest, limit[i]);
  }
  if (std::fabs(largest) > kLimitEpsilon) {
    for (int64_t i = lo; i < hi; ++i)
      limit[i] = (1.0 - limit[i] / largest) * m[i];
  }
}

void NoiseReductionModel::Cap(uint32_t channel) {
  if (!fftSize_ || channel >= channels_)
    return;
  const int64_t n = fftSize_;
  const int64_t half = n / 2;
  double* re = frame_.Real();
  double* im = frame_.Imag();
  const double* profile = profiles_[channel].Data();
  const double* limit = limit_.Data();
  for (int64_t k = 0; k < half; ++k) {
    const double cap = profile[k] * limit[k];
    const double magnitude = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    if (magnitude > cap) {
      const double scale = cap / magnitude;
      re[k] *= scale;
      im[k] *= scale;
      if (k > 0) {
        re[n - k] *= scale;
        im[n - k] *= scale;
      }
    }
  }
  fft_.Inverse(re, im);
}
